# The status tool on a K6-2 without the plus.
--cpu AuthenticAMD,5,8 zarmochk.exe
