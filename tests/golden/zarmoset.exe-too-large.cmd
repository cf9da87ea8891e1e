# An AUTOEXEC.BAT too large for its buffers.
! mkdir ZARMO && mv zarmoset.exe zarmoini.com ZARMO/
! { printf '@ECHO OFF\r\n'; for i in $(seq 1 101); do printf 'REM %096d\r\n' $i; done; } >AUTOEXEC.BAT
ZARMO/zarmoset.exe /I
