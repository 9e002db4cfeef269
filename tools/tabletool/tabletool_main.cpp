#include <string>
#include <vector>

#include "common/tool_console.h"
#include "common/tool_files.h"
#include "common/tool_language.h"
#include "tabletool/tabletool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args = toolArguments(argc, argv);
  std::string out, err;
  int status = runTabletool(args, out, err, userToolLanguage());
  // A console shows the UTF-8 texts through the wide console API; a file
  // gets the bytes as they are.
  writeToolText(ToolStream::Out, out);
  writeToolText(ToolStream::Err, err);
  return status;
}
