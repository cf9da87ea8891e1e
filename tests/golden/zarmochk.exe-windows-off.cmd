# The status tool in a Windows DOS box where the block is off.
--windows zarmochk.exe
