# No handle left for a file.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
! printf '@ECHO OFF\r\nPROMPT $P$G\r\n' >AUTOEXEC.BAT
--max-handles 5 ZARMO/zarmoset.exe /I
