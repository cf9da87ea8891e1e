# An option it does not know shows the usage text.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
ZARMO/zarmoset.exe /X
