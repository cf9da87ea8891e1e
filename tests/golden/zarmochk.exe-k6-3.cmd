# The status tool on a K6-III+ (256 KB of L2) after the initializer.
--l2 256 zarmoini.com
--l2 256 zarmochk.exe
