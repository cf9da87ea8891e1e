# The status tool beside a zarmowin.exe cut short before its port words.
zarmoini.com
! truncate -s 140000 zarmowin.exe
zarmochk.exe
