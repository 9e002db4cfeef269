/*
 * Reads column 1 of the lookup table's current record as a double and compares it with an int32_t
 * key, so a number matches whether the table stores it as an integer or a float.
 */
#include "capture/key_column.h"

#include <cmath>
#include <cstdint>

constexpr double kKeyTolerance = 1e-7;

bool keyColumnNumber(const ColumnValue& value, double& number) {
  switch (value.kind) {
    case ColumnKind::Byte:
      // Bytes read unsigned: a stored -1 gives 255.
      number = static_cast<uint8_t>(value.integer);
      return true;
    case ColumnKind::Short:
    case ColumnKind::Int:
    case ColumnKind::Int64:
      number = static_cast<double>(value.integer);
      return true;
    case ColumnKind::Float:
    case ColumnKind::Double:
      number = value.real;
      return true;
    default:
      return false;
  }
}

bool keyColumnMatches(void* target) {
  double number = 0.0;
  if (!keyColumnNumber(readColumn(1), number)) return false;
  // A stored double of 50001.00000001 still matches key 50001.
  return std::fabs(number - *static_cast<const int32_t*>(target)) <= kKeyTolerance;
}
