// The recording fault cases over the Windows file layer and the real
// read-out, run under Wine.
#include "logic/recording_faults_test.cpp"
