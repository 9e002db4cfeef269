// The lock cases between two processes, over the Windows file layer under Wine.
#include "logic/table_lock_test.cpp"
