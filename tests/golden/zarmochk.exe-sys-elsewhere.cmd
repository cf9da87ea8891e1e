# ZARMOINI.SYS loaded with 0100 above a manager without VCPI, the files
# unpatched: ZARMOINI.COM refuses, and nothing answers at FFF0.
--device "zarmoini.sys 0100"
--v86 zarmoini.com
--v86 zarmochk.exe
