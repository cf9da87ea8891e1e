# FreeDOS reads FDCONFIG.SYS and the FDAUTO.BAT its SHELL lines name; the
# CONFIG.SYS and AUTOEXEC.BAT beside them, which another kernel reads, do
# not count. Neither starts ZARMOINI.
! cp -r "$SETUP_CASES/freedos-menu/before/." .
--kernel freedos --vcpi zarmochk.exe
