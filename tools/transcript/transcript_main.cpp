// transcript: Tallowick recordings merged and printed as UTF-8, the whole
// script of the line table, and how much of it the recordings hold.
// Run without arguments for its usage.
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "common/tool_files.h"
#include "common/tool_language.h"
#include "transcript/transcript_command.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // the output's line ends are the format's own
#endif
  std::string out, err;
  int status = runTranscript(toolArguments(argc, argv), out, err, userToolLanguage());
  // The output is whole before any of it is written: a failure writes none.
  bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0;
  std::fwrite(err.data(), 1, err.size(), stderr);
  if (!written) {
    std::fprintf(stderr, "transcript: cannot write the output\n");
    return 1;
  }
  return status;
}
