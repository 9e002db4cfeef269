// transcript's cases built for Windows: code page 936 through the system's
// conversions, files through the Windows file functions.
#include "transcript/transcript_test.cpp"
