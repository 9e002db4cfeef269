// The transcript program around the command: run from a command line it
// writes the command's output to the console or the file it was sent to;
// started from Explorer (a double-click, or recordings dropped on it) it
// converts the recordings into files beside them and says so in a message
// box, as a program without a command line must.
#pragma once

#include <string>
#include <vector>

#include "common/tool_console.h"
#include "common/tool_language.h"

// What the program needs from the system; tests script it.
struct TranscriptSystem {
  bool (*startedOnItsOwnConsole)();
  bool (*write)(ToolStream stream, const std::string& utf8);
  void (*showMessage)(const std::string& title, const std::string& utf8, bool failure);
  ToolLanguage language;  // of the command line's usage and messages
};

TranscriptSystem realTranscriptSystem();

// The title of the message boxes.
extern const char kTranscriptBoxTitle[];

// The recordings dropped on the program, merged as the command line merges
// them, written beside the first as NAME.txt (UTF-8 with a byte order mark,
// CR LF) and NAME.csv (as --format csv writes it). The message box's text
// (Chinese) names what was written or what went wrong; with no recordings,
// how to use the program. Returns the exit status: 0 written, 1 a failure,
// 2 nothing given.
int convertDroppedRecordings(const std::vector<std::string>& paths, std::string& message);

// The whole program: `args` without the program's name. Returns its exit status.
int runTranscriptProgram(const std::vector<std::string>& args, const TranscriptSystem& system);
