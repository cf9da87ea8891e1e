# The initializer moved to 0020 with the patch utility refuses.
--input 0020 zarmptch.exe
! cp zarmoini.co_ zarmoini.com
zarmoini.com
