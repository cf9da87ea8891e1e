# A processor whose signature passes the suite's check (family 5, model 13,
# extended model 1) but whose register faults, under a VCPI server: the
# read at level 0 faults.
--vcpi --cpu AuthenticAMD,5,29 zarmochk.exe
