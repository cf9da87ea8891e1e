# The status tool under a memory manager without VCPI, the block off.
--v86 zarmoini.com
--v86 zarmochk.exe
