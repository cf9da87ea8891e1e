# The usage text.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
ZARMO/zarmoset.exe /?
