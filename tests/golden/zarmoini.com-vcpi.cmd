# The initializer under a VCPI server switches the block on, silently.
--vcpi zarmoini.com
