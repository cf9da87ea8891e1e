# The standalone tool without an argument shows its usage text.
zarmo.exe
