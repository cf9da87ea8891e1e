# A SHELL line whose start-up file is on D:.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
! printf 'SHELL=C:\\COMMAND.COM C:\\ /P=D:\\AUTOEXEC.BAT\r\n' >CONFIG.SYS
ZARMO/zarmoset.exe /I
