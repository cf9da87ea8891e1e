# ZARMOINI.COM is not beside it.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
! rm ZARMO/zarmoini.com
! printf '@ECHO OFF\r\nPROMPT $P$G\r\n' >AUTOEXEC.BAT
ZARMO/zarmoset.exe /I
