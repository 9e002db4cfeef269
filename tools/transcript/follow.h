// `transcript --follow`: the lines of a recording printed as Tallowick writes
// them. A line is printed when the file comes to hold texts for its section
// that it did not hold at the previous look: a new section, or one recorded
// again with other texts. Withdrawn lines (删除该句停止记录 leaves "s=" and "c="
// empty) print nothing. What the file held is compared section by section, so
// a file rewritten by an editor, cut short, or replaced by a rename prints
// only what changed; a file that is gone holds nothing, and what comes back
// is new.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/tool_files.h"
#include "common/tool_language.h"
#include "transcript/follow_system.h"
#include "transcript/transcript.h"

struct FollowedLine {
  std::string section;  // folded as INI readers match names
  std::string speaker;  // UTF-8
  std::string text;
  bool withdrawn = false;  // blanked: nothing to print, but no longer the current line
};

// "speaker：text", or the text alone when there is no speaker.
std::string followedLineText(const FollowedLine& line);

struct FollowState {
  struct Section {
    std::string speaker, text;
    bool complete = false;  // has its "c" key, or another section follows it
  };
  bool present = false;    // the file was there at the last look
  FileStamp stamp;         // the file at the last look
  uint64_t parsedEnd = 0;  // bytes read and parsed: up to the end of the last whole line
  // The last section's bytes from its header to parsedEnd: an append may add
  // keys to it, so it is parsed again with what was appended.
  std::string lastSectionBytes;
  bool utf8 = false;  // the file starts with a UTF-8 byte order mark
  std::unordered_map<std::string, Section> sections;  // by folded name, as the file held them
  std::string lastShown;  // folded name of the section whose line is the current one
  // A line recorded again whose speaker changed but whose text did not yet:
  // Tallowick writes "s" and then "c", so it waits a moment for the "c" (and
  // a withdrawal's "s=" then "c=" prints nothing).
  std::vector<FollowedLine> held;
  int64_t heldUntil = 0;
  uint64_t bytesRead = 0;  // all bytes read so far (the tests see that an append reads only itself)
  RecordingProblem problem = RecordingProblem::None;  // why the file as it stands cannot be followed
};

// How long a line recorded again with only its speaker changed waits for its text.
constexpr int kHeldLineMs = 150;

// Looks at the file and appends what is new to `lines` (in file order; at the
// first look, every line the file holds). `nowMs` is followClockMs(), given
// by the caller so tests can script it.
void followLook(FollowState& state, const std::string& path, int64_t nowMs, std::vector<FollowedLine>& lines);

struct FollowOptions {
  bool fromStart = false;   // print the lines already in the file first
  bool clipboard = false;   // each new line's text on the clipboard as well
  std::string currentPath;  // empty: none; else always holds the current line
  ToolLanguage language = ToolLanguage::English;  // of the notices on stderr
};

// Where the followed lines go; the tests script them.
struct FollowOutputs {
  bool (*print)(const std::string& utf8);            // one line with its end; false: the output is gone
  bool (*clipboard)(const std::string& utf8);        // putOnClipboard
  bool (*replace)(const std::string& path, const std::string& bytes);  // replaceSmallFile
  void (*warn)(const std::string& utf8);             // a message for stderr
};

// Standard output (flushed line by line), the clipboard, replaceSmallFile
// and standard error.
FollowOutputs standardFollowOutputs();

// Follows `path` until Ctrl+C, the console's closing or requestFollowStop.
// Returns the exit status: 0 when stopped, 1 when the output or the folder
// failed.
int runFollow(const std::string& path, const FollowOptions& options, const FollowOutputs& outputs);
