// How a line or name number is found in a lookup table: column 1 of a record,
// taken as a number, equal to the number looked for.
#pragma once

#include "lookup/lookup_table.h"

// Column 1's value as a number: bytes unsigned, the other integers signed,
// floats and doubles as they are. False for a kind that holds none (text,
// bytes, flags, dates, sub-table pointers), which then matches nothing.
bool keyColumnNumber(const ColumnValue& value, double& number);

// Search predicate for the lookup tables: true when column 1 of the record
// under test equals the int32_t that `target` points to (within 1e-7). The
// target is read at every call.
bool keyColumnMatches(void* target);
