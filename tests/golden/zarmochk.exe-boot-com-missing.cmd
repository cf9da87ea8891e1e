# The block is off, and no boot file starts ZARMOINI.
! cp -r "$SETUP_CASES/msdos-plain/before/." .
zarmochk.exe
