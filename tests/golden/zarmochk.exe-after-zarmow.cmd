# The status tool after the initializer at boot and zarmow 5.5 on a
# 100 MHz bus.
zarmoini.com
zarmow.exe 5.5
zarmochk.exe
