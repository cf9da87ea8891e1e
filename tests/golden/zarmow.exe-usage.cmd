# The console tool without an argument shows its usage text.
zarmow.exe
