# The console tool moved to 0020 with the patch utility refuses.
zarmoini.com
--input 0020 zarmptch.exe
! cp zarmow.ex_ zarmow.exe
zarmow.exe 5.5
