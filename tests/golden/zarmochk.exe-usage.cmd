# The status tool given an argument shows its usage text.
zarmochk.exe /?
