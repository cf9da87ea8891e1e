# The status tool on a 486 without CPUID.
--no-cpuid zarmochk.exe
