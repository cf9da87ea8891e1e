# The initializer at boot in plain DOS: silent, the block on.
zarmoini.com
