# The initializer shows its usage for /? and does nothing else.
zarmoini.com /?
