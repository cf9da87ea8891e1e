# A read-only CONFIG.SYS that needs a line, without /R.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
! printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\nDEVICE=C:\\DOS\\EMM386.EXE NOEMS NOVCPI\r\n' >CONFIG.SYS
! printf '@ECHO OFF\r\nPROMPT $P$G\r\n' >AUTOEXEC.BAT
--attrib 'C:\CONFIG.SYS=R' ZARMO/zarmoset.exe /I
