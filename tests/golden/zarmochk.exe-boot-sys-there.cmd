# FreeDOS after ZARMOSET /I under JEMMEX without VCPI: FDCONFIG.SYS loads
# ZARMOINI.SYS before the manager, which switched the block on at boot,
# and FDAUTO.BAT starts ZARMOINI.COM.
! cp -r "$SETUP_CASES/freedos-novcpi/after/." .
--device zarmoini.sys
--kernel freedos --v86 zarmoini.com
--kernel freedos --v86 zarmochk.exe
