# zarmo left the block off: the console tool reads all ones, 3.5.
zarmoini.com
zarmo.exe 4
zarmow.exe =
