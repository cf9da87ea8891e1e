# The status tool after the initializer at boot and zarmow 5.5 on a
# K6-2+ (128 KB of L2) with a 100 MHz bus, the boot files as ZARMOSET /I
# left them on a plain DOS.
! cp -r "$SETUP_CASES/no-autoexec/after/." .
--l2 128 zarmoini.com
--l2 128 zarmow.exe 5.5
--l2 128 zarmochk.exe
