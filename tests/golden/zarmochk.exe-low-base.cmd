# All three files moved to 0020, over the system board's ports, under a
# manager without VCPI: the port there is not read.
--input 0020 zarmptch.exe
! cp zarmoini.co_ zarmoini.com && cp zarmow.ex_ zarmow.exe && cp zarmowin.ex_ zarmowin.exe
--v86 zarmochk.exe
