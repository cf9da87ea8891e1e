# A second /I like the first finds nothing to change.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
! printf '@ECHO OFF\r\nPROMPT $P$G\r\n' >AUTOEXEC.BAT
ZARMO/zarmoset.exe /I
ZARMO/zarmoset.exe /I
