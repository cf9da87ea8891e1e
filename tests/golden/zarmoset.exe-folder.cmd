# AUTOEXEC.BAT is a folder.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
! mkdir AUTOEXEC.BAT
ZARMO/zarmoset.exe /I
