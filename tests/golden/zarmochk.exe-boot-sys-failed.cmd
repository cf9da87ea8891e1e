# FDCONFIG.SYS loads ZARMOINI.SYS before JEMMEX without VCPI, yet nothing
# answers at the files' base: the driver failed at boot.
! cp -r "$SETUP_CASES/freedos-novcpi/after/." .
--kernel freedos --v86 zarmochk.exe
