# The status tool where the initializer did not run at boot.
zarmochk.exe
