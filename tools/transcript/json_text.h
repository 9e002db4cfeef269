// JSON as transcript writes it: nlohmann-json makes every value and its
// escapes; an object or array is laid out on one line with ", " and ": "
// between its items, so a file of one entry per line reads and diffs well.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

using JsonValue = nlohmann::ordered_json;  // keys stay in the order they were set

inline std::string jsonOnOneLine(const JsonValue& value) {
  if (value.is_object() && !value.empty()) {
    std::string out = "{";
    for (auto item = value.begin(); item != value.end(); ++item) {
      if (item != value.begin()) out += ", ";
      out += JsonValue(item.key()).dump() + ": " + jsonOnOneLine(item.value());
    }
    return out + "}";
  }
  if (value.is_array() && !value.empty()) {
    std::string out = "[";
    for (auto item = value.begin(); item != value.end(); ++item) {
      if (item != value.begin()) out += ", ";
      out += jsonOnOneLine(*item);
    }
    return out + "]";
  }
  // Texts are UTF-8 by now; a malformed byte would still come out as U+FFFD.
  return value.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}
