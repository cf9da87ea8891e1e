# The patch utility shows its usage for /? and asks nothing.
zarmptch.exe /?
