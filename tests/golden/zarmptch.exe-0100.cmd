# The patch utility moves all three files to 0100.
--input 0100 zarmptch.exe
