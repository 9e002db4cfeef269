#include <cstdlib>
#include <cstring>

#include "common/tool_language.h"

ToolLanguage userToolLanguage() {
  const char* chosen = std::getenv("TALLOWICK_LANG");
  // As gettext reads the locale: the first of these that is set and not empty.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (chosen != nullptr && *chosen != '\0') break;
    chosen = std::getenv(name);
  }
  return chosen != nullptr && std::strncmp(chosen, "zh", 2) == 0 ? ToolLanguage::Chinese : ToolLanguage::English;
}
