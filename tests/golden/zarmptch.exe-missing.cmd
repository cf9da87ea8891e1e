# The patch utility without zarmowin.exe, answered no.
! rm zarmowin.exe
--input n zarmptch.exe
