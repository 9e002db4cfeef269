// Recordings (GBK INI files, one section per line number with the keys "s"
// and "c") read, merged into one script, and written out as UTF-8 text, CSV,
// JSON, Markdown or a gettext PO file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/tool_language.h"

// One section of a recording, its texts converted to UTF-8.
struct RecordedLine {
  std::string section;  // the section's name as written
  std::string speaker;
  std::string text;
  bool hasText = false;  // the section has a "c" key (Tallowick writes "s" first, then "c")
};

struct Recording {
  std::vector<RecordedLine> lines;  // in file order
  bool damagedText = false;         // bytes that are not GBK text, shown as U+FFFD
  bool nulTailCut = false;          // the file ended in NUL bytes (a power loss), read without them
};

// What makes a file no recording at all. A stray damaged character in GBK
// text is not one of them: it is shown as U+FFFD and reported.
enum class RecordingProblem {
  None,
  Utf16,            // starts with a UTF-16 byte order mark
  NulBytes,         // holds NUL bytes: UTF-16 without a mark, or no text file at all
  Utf8WithoutMark,  // not GBK, but UTF-8 throughout (saved by an editor as UTF-8)
  NoSections,       // text, but no [line number] section in it
};

// Reads a recording as an INI reader would: the sections in file order, each
// once (its first place), with the first "s" and "c" of that first place,
// letter case ignored, white space around them trimmed. A file saved as UTF-8
// with a byte order mark is read as UTF-8. `recording` is only meaningful
// when the result is None. NUL bytes only at the file's end are what a power
// loss leaves of writes that never reached the disk: they are left out.
RecordingProblem readRecording(const std::string& fileBytes, Recording& recording);

// What the problem means, for a message after the file's name.
const char* recordingProblemText(RecordingProblem problem);
std::string recordingProblemText(RecordingProblem problem, ToolLanguage language);

// One line of the merged script. UTF-8 texts.
struct ScriptLine {
  std::string line;     // the line number in decimal, or a section name that is no number
  bool numbered = false;
  int32_t number = 0;
  std::string speaker;
  std::string text;
  const char* status = nullptr;  // with a line table: "recorded", "not recorded", "not in table"
};

// Section names are matched as an INI reader matches them: ASCII letters
// regardless of case.
std::string foldedName(const std::string& name);

// A line withdrawn with 删除该句停止记录: both texts empty.
bool isWithdrawn(const ScriptLine& line);

enum class LineOrder {
  Recorded,  // in the order the numbers first appear, file by file, section by section
  Number,    // by line number; sections whose names are no numbers after them, as recorded
};

// One line per line number. A number in several recordings takes the texts of
// the last recording that holds it, except that a withdrawn line never
// replaces one with texts. A number withdrawn in every recording is left out
// unless keepBlank.
std::vector<ScriptLine> mergeRecordings(const std::vector<Recording>& recordings, LineOrder order,
                                        bool keepBlank);

enum class TranscriptFormat { Text, Csv, Json, Markdown, Po };

// The script in UTF-8. withStatus adds the status column (CSV, JSON, Markdown).
std::string formatScript(const std::vector<ScriptLine>& lines, TranscriptFormat format, bool withStatus);

// `text` with each line ending in CR LF, as Windows' own text files do; a CR
// LF already there stays as it is.
std::string withCrLf(const std::string& text);
