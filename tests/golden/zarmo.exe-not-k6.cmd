# The standalone tool on a 486 without CPUID refuses.
--no-cpuid zarmo.exe 5.5
