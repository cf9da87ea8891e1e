# AUTOEXEC.BAT starts ZARMOINI.COM, yet the block is off: it failed at
# boot, or ZARMO ran since.
! cp -r "$SETUP_CASES/msdos-plain/after/." .
zarmochk.exe
