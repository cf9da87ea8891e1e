# zarmow.exe alone moved to 0100 with the patch utility.
zarmoini.com
--input 0100 zarmptch.exe
! cp zarmow.ex_ zarmow.exe
zarmochk.exe
