# The plan under FreeDOS's menus, JEMMEX a VCPI server: a start-up file
# per choice, and no line needed before the manager.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
! printf 'MENU 1 - JEMMEX\r\nMENU 2 - none\r\n1?DEVICE=C:\\FDOS\\BIN\\JEMMEX.EXE NOEMS\r\n1?SHELL=C:\\FDOS\\BIN\\COMMAND.COM C:\\FDOS\\BIN /P=C:\\FDAUTO.BAT\r\n2?SHELL=C:\\COMMAND.COM /P\r\n' >FDCONFIG.SYS
! printf '@ECHO OFF\r\n' >FDAUTO.BAT
--kernel freedos --vcpi ZARMO/zarmoset.exe
