# /I on a processor that is no K6-2+ or K6-III+, without /F.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
! printf '@ECHO OFF\r\nPROMPT $P$G\r\n' >AUTOEXEC.BAT
--cpu GenuineIntel,6,8 ZARMO/zarmoset.exe /I
