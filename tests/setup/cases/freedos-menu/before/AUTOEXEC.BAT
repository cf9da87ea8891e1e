@ECHO OFF
REM the other kernel
