# The console tool reports the multiplier it set.
zarmoini.com
zarmow.exe 5.5
zarmow.exe =
