@echo off
prompt $p$g