# The console tool sets 5.5 after the initializer ran at boot.
zarmoini.com
zarmow.exe 5.5
