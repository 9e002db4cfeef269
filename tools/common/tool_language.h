// The language of the command-line tools' usage and messages: Chinese for a
// user whose Windows speaks Chinese, English for everyone else.
#pragma once

#include <string>

enum class ToolLanguage { English, Chinese };

// Windows: the user's interface language (GetUserDefaultUILanguage), Chinese
// for any Chinese of any region. Native build: TALLOWICK_LANG when set ("zh..."
// Chinese, anything else English), else the first of LC_ALL, LC_MESSAGES and
// LANG that is set, Chinese when it starts with "zh".
ToolLanguage userToolLanguage();

// The text in `language`; both are UTF-8.
inline const char* inLanguage(ToolLanguage language, const char* english, const char* chinese) {
  return language == ToolLanguage::Chinese ? chinese : english;
}
