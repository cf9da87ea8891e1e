# A line of AUTOEXEC.BAT longer than DOS takes.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
! printf '@ECHO OFF\r\nECHO %0130d\r\n' 0 >AUTOEXEC.BAT
ZARMO/zarmoset.exe /I
