# The driver given the base the patch utility moved the tools to.
--device "zarmoini.sys 0100"
