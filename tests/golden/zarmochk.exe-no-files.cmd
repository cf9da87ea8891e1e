# The status tool alone, without the three files it reads.
zarmoini.com
! rm zarmoini.com zarmow.exe zarmowin.exe
zarmochk.exe
