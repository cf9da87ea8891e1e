# A second /I with another multiplier replaces the lines of the first.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
! printf '@ECHO OFF\r\nPROMPT $P$G\r\n' >AUTOEXEC.BAT
ZARMO/zarmoset.exe /I 5.5
ZARMO/zarmoset.exe /I 4.5
