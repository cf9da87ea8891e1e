# The driver given a base below 0100h refuses.
--device "zarmoini.sys 00F0"
