# The disk fills up as the new CONFIG.SYS is written.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
! printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\nDEVICE=C:\\DOS\\EMM386.EXE NOEMS NOVCPI\r\n' >CONFIG.SYS
! printf '@ECHO OFF\r\nPROMPT $P$G\r\n' >AUTOEXEC.BAT
--disk-free 60 ZARMO/zarmoset.exe /I
