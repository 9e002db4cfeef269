// transcript --follow's cases built for Windows: the files, the folder's
// change notification and the rename over a followed file are Windows'.
#include "transcript/follow_test.cpp"
