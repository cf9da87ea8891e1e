# The driver shows its usage for /? on its line and switches nothing on.
--device "zarmoini.sys /?"
