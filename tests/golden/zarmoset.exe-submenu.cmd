# An MS-DOS 6 menu with a SUBMENU.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
! printf '[menu]\r\nmenuitem=plain\r\nsubmenu=more, More choices\r\n[plain]\r\n' >CONFIG.SYS
ZARMO/zarmoset.exe /I
