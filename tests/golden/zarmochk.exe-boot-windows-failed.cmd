# A DOS box of Windows 98 whose AUTOEXEC.BAT starts ZARMOINI.COM before
# WIN, yet nothing answers at the files' base: it failed at boot.
! cp -r "$SETUP_CASES/windows98/after/." .
--kernel win98 --windows zarmochk.exe
