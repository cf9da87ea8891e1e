# The initializer under a memory manager without VCPI refuses.
--v86 zarmoini.com
