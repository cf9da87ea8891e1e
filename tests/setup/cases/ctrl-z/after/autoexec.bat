@echo off
C:\ZARMO\ZARMOINI.COM
C:\ZARMO\ZARMOW.EXE 5.5
prompt $p$g