# A boot drive that is not there (A:, which the machine lacks).
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
--boot-drive A ZARMO/zarmoset.exe /I
