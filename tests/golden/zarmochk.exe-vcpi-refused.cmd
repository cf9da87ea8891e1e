# The status tool under a VCPI server that refuses the switch (DE0Ch),
# the block switched on before the manager started.
zarmoini.com
--vcpi --vcpi-fail de0c zarmochk.exe
