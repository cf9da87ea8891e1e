# /U takes away the AUTOEXEC.BAT that /I made, to its backup.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
ZARMO/zarmoset.exe /I
ZARMO/zarmoset.exe /U
