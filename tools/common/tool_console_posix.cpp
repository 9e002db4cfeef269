// The native build: bytes to the standard streams, no Explorer.
#include <cstdio>

#include "common/tool_console.h"

bool writeToolText(ToolStream stream, const std::string& utf8) {
  std::FILE* file = stream == ToolStream::Out ? stdout : stderr;
  return std::fwrite(utf8.data(), 1, utf8.size(), file) == utf8.size() && std::fflush(file) == 0;
}

bool startedOnItsOwnConsole() { return false; }

void showToolMessage(const std::string& title, const std::string& utf8, bool) {
  writeToolText(ToolStream::Err, title + ": " + utf8 + "\n");
}
