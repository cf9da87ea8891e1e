# In a Windows 98 DOS box, on a C: without boot files: AUTOEXEC.BAT is
# made.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
--kernel win98 --windows ZARMO/zarmoset.exe /I
