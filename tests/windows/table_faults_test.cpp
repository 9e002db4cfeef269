// The table fault cases over the Windows file layer, run under Wine.
#include "logic/table_faults_test.cpp"
