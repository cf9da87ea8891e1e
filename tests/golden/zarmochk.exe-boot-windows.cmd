# A DOS box of Windows 98, whose AUTOEXEC.BAT does not start ZARMOINI.COM.
! cp -r "$SETUP_CASES/windows98/before/." .
--kernel win98 --windows zarmochk.exe
