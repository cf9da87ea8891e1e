# Plain MS-DOS after ZARMOSET /I 5.5 and a boot: CONFIG.SYS loads EMM386,
# a VCPI server, and no driver of the suite; AUTOEXEC.BAT starts
# ZARMOINI.COM, which switched the block on.
! cp -r "$SETUP_CASES/msdos-plain/after/." .
--vcpi zarmoini.com
--vcpi zarmochk.exe
