#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "common/tool_files.h"
#include "tabletool/tabletool.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  // UTF-8 bytes out as they are: no newline translation.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::vector<std::string> args = toolArguments(argc, argv);
  std::string out, err;
  int status = runTabletool(args, out, err, userToolLanguage());
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return status;
}
