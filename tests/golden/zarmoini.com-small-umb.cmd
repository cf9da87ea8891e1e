# The initializer loaded high into a 2 KB upper memory block under a VCPI
# server finds no room for its tables.
--vcpi --load-high 0xC800 --block 0x80 zarmoini.com
