# The driver loaded high into a small upper memory block under a VCPI
# server finds no room for its tables.
--vcpi --load-high 0xC800 --device-end C880:0000 --device zarmoini.sys
