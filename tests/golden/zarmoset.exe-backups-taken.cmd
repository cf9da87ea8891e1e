# Every backup name of AUTOEXEC.BAT is taken.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
! printf '@ECHO OFF\r\nPROMPT $P$G\r\n' >AUTOEXEC.BAT
! for n in $(seq -w 0 99); do : >AUTOEXEC.Z$n; done
ZARMO/zarmoset.exe /I
