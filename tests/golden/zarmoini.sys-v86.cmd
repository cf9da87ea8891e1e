# The driver below the line of a memory manager without VCPI refuses.
--v86 --device zarmoini.sys
