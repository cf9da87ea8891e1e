# The initializer on a 486 without CPUID refuses.
--no-cpuid zarmoini.com
