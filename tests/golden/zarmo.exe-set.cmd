# The standalone tool sets 5.5 without the initializer.
zarmo.exe 5.5
