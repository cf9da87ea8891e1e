# The status tool beside zarmoini.com and zarmow.exe only.
zarmoini.com
! rm zarmowin.exe
zarmochk.exe
