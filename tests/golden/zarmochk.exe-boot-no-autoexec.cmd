# CONFIG.SYS names no shell, and there is no AUTOEXEC.BAT for the one the
# kernel starts to run.
! cp -r "$SETUP_CASES/no-autoexec/before/." .
zarmochk.exe
