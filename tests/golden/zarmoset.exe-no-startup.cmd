# A SHELL line without /P runs no start-up file.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
! printf 'SHELL=C:\\COMMAND.COM C:\\ /E:512\r\n' >CONFIG.SYS
ZARMO/zarmoset.exe /I
