#include <windows.h>

#include "common/tool_language.h"

ToolLanguage userToolLanguage() {
  // The interface language, not the code page or the region's formats: a
  // Chinese Windows set to show dates the English way still speaks Chinese.
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? ToolLanguage::Chinese : ToolLanguage::English;
}
