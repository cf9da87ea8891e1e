# zarmow 5 with a read-only marker file, which it cannot delete.
zarmoini.com
! chmod 444 zarmo000.tmp
zarmow.exe 5
zarmochk.exe
