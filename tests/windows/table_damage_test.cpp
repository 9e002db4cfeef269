// The damaged-table cases over the Windows file layer, run under Wine.
#include "logic/table_damage_test.cpp"
