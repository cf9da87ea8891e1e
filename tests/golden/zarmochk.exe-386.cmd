# The status tool on a 386 under a VCPI server.
--386 --vcpi zarmochk.exe
