# FreeDOS under JEMMEX without VCPI, before ZARMOSET /I: no ZARMOINI.SYS
# in FDCONFIG.SYS, so the block stays off.
! cp -r "$SETUP_CASES/freedos-novcpi/before/." .
--kernel freedos --v86 zarmoini.com
--kernel freedos --v86 zarmochk.exe
