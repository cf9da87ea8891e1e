# /I 5.5 on MS-DOS 6.22 booted with EMM386 NOEMS NOVCPI from its CONFIG.SYS:
# the manual's sample.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
! printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\nDEVICE=C:\\DOS\\EMM386.EXE NOEMS NOVCPI\r\n' >CONFIG.SYS
! printf '@ECHO OFF\r\nPROMPT $P$G\r\n' >AUTOEXEC.BAT
--v86 ZARMO/zarmoset.exe /I 5.5
