# The driver on a 486 without CPUID refuses.
--no-cpuid --device zarmoini.sys
