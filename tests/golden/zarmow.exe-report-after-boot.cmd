# The console tool reports before anything was set since boot.
zarmoini.com
zarmow.exe =
