#include "transcript/transcript_command.h"

#include "common/tool_files.h"
#include "lookup/table_format.h"
#include "transcript/follow.h"
#include "transcript/html_page.h"
#include "transcript/line_table.h"
#include "transcript/transcript.h"

namespace {

const char kUsage[] =
    "usage: transcript RECORDING.ini... [--order recorded|number] [--keep-blank]\n"
    "                  [--format text|csv|json|markdown|po|html]\n"
    "       transcript [RECORDING.ini...] --table LINES.dat [--format ...]\n"
    "       transcript [RECORDING.ini...] --table LINES.dat --coverage [--format text|json]\n"
    "       transcript --follow RECORDING.ini [--from-start] [--clipboard] [--current FILE]\n"
    "Prints Tallowick recordings as UTF-8, merged into one script: one entry per line\n"
    "number, a later file winning over an earlier one. With --table, the whole script\n"
    "of the line table with what the recordings add; with --coverage, how much of it\n"
    "they hold. With --follow, each line as Tallowick records it, until Ctrl+C.\n";

struct Options {
  std::vector<std::string> recordings;
  std::string table;  // empty: no line table
  bool coverage = false;
  bool keepBlank = false;
  LineOrder order = LineOrder::Recorded;
  TranscriptFormat format = TranscriptFormat::Text;
  bool html = false;  // --format html: the script as one page
  bool follow = false;
  FollowOptions followOptions;
};

bool parseArguments(const std::vector<std::string>& args, Options& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--keep-blank") {
      options.keepBlank = true;
    } else if (arg == "--coverage") {
      options.coverage = true;
    } else if (arg == "--table" && hasValue && options.table.empty()) {
      options.table = args[++i];
    } else if (arg == "--order" && hasValue) {
      const std::string& name = args[++i];
      if (name == "recorded") options.order = LineOrder::Recorded;
      else if (name == "number") options.order = LineOrder::Number;
      else return false;
    } else if (arg == "--format" && hasValue) {
      const std::string& name = args[++i];
      options.html = false;
      if (name == "text") options.format = TranscriptFormat::Text;
      else if (name == "csv") options.format = TranscriptFormat::Csv;
      else if (name == "json") options.format = TranscriptFormat::Json;
      else if (name == "markdown") options.format = TranscriptFormat::Markdown;
      else if (name == "po") options.format = TranscriptFormat::Po;
      else if (name == "html") options.html = true;
      else return false;
    } else if (arg == "--follow") {  // the follow's options, checked together below
      options.follow = true;
    } else if (arg == "--from-start") {
      options.followOptions.fromStart = true;
    } else if (arg == "--clipboard") {
      options.followOptions.clipboard = true;
    } else if (arg == "--current" && hasValue && options.followOptions.currentPath.empty()) {
      options.followOptions.currentPath = args[++i];
    } else if (arg.empty() || arg[0] == '-') {
      return false;
    } else {
      options.recordings.push_back(arg);
    }
  }
  const FollowOptions& follow = options.followOptions;
  if (options.follow) {
    return options.recordings.size() == 1 && options.table.empty() && !options.coverage && !options.keepBlank &&
           !options.html && options.format == TranscriptFormat::Text && options.order == LineOrder::Recorded;
  }
  if (follow.fromStart || follow.clipboard || !follow.currentPath.empty()) return false;
  if (options.table.empty()) return !options.recordings.empty() && !options.coverage;
  const bool coverageFormat =
      !options.html && (options.format == TranscriptFormat::Text || options.format == TranscriptFormat::Json);
  return !options.coverage || coverageFormat;
}

std::string readFailureText(ToolFileRead result) {
  switch (result) {
    case ToolFileRead::Missing: return "no such file";
    case ToolFileRead::InUse: return "another program keeps it locked";
    default: return "cannot be read";
  }
}

std::string message(const std::string& path, const std::string& text) {
  return "transcript: " + pathForDisplay(path) + ": " + text + "\n";
}

bool readRecordings(const Options& options, std::vector<Recording>& recordings, std::string& err) {
  std::string warnings;
  for (const std::string& path : options.recordings) {
    std::string bytes;
    ToolFileRead read = readToolFileWaiting(path, bytes);
    if (read != ToolFileRead::Read) {
      err += message(path, readFailureText(read));
      return false;
    }
    recordings.emplace_back();
    RecordingProblem problem = readRecording(bytes, recordings.back());
    if (problem != RecordingProblem::None) {
      err += message(path, recordingProblemText(problem));
      return false;
    }
    if (recordings.back().damagedText) {
      warnings += message(path, "some bytes are not GBK text; shown as U+FFFD");
    }
  }
  err += warnings;
  return true;
}

bool readTable(const std::string& given, LineTable& table, std::string& err) {
  const std::string path = withDefaultExtension(given);
  std::string bytes, sideBytes;
  ToolFileRead read = readToolFileWaiting(path, bytes);
  if (read == ToolFileRead::Failed) {
    err += message(path, "the table does not open: it cannot be read");
    return false;
  }
  // A missing table and one kept locked get the lookup component's reasons.
  int32_t code = read == ToolFileRead::Missing ? kNoSuchFile
                 : read == ToolFileRead::InUse ? kLockConflict
                                               : 0;
  if (code == 0) {
    // A side file that cannot be read counts as missing: the table then does
    // not open if it needs one.
    if (readToolFileWaiting(sideFilePathOf(path), sideBytes) != ToolFileRead::Read) sideBytes.clear();
    code = readLineTable(path, std::move(bytes), std::move(sideBytes), table);
  }
  if (code != 0) {
    err += message(path, "the table does not open: " + std::to_string(code) + " " + tableCodeMeaning(code));
    return false;
  }
  if (!table.repairs.empty()) {
    err += message(path, "damaged at its end; Tallowick repairs it when it opens it (" + table.repairs +
                             "). Read as repaired; the file itself is left as it is");
  }
  if (table.unreadableTexts > 0) {
    err += message(path, std::to_string(table.unreadableTexts) + " texts cannot be read (" +
                             std::to_string(table.unreadableReason) + " " +
                             tableCodeMeaning(table.unreadableReason) +
                             "); left empty, as Tallowick records them");
  }
  if (table.damagedText) err += message(path, "some bytes are not GBK text; shown as U+FFFD");
  if (table.lines.empty()) err += message(path, "holds no line numbers above 50000: is it the line table?");
  return true;
}

}  // namespace

namespace {

// The page's title: the first recording's name, else the table's, without
// its folder and ".ini".
std::string pageTitle(const Options& options) {
  std::string name = pathForDisplay(options.recordings.empty() ? options.table : options.recordings[0]);
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name.size() > 4 && foldedName(name.substr(name.size() - 4)) == ".ini") name.erase(name.size() - 4);
  return name;
}

}  // namespace

int runTranscript(const std::vector<std::string>& args, std::string& out, std::string& err,
                  const FollowOutputs& followOutputs) {
  out.clear();
  Options options;
  if (!parseArguments(args, options)) {
    err += kUsage;
    return 2;
  }
  if (options.follow) return runFollow(options.recordings[0], options.followOptions, followOutputs);
  std::vector<Recording> recordings;
  if (!readRecordings(options, recordings, err)) return 1;
  const std::vector<ScriptLine> merged = mergeRecordings(recordings, options.order, options.keepBlank);
  if (options.table.empty()) {
    out = options.html ? formatHtmlPage(pageTitle(options), merged, nullptr)
                       : formatScript(merged, options.format, false);
    return 0;
  }
  LineTable table;
  if (!readTable(options.table, table, err)) return 1;
  if (options.coverage) {
    out = formatCoverage(measureCoverage(table, merged), pathForDisplay(options.table), options.format);
  } else if (options.html) {
    const Coverage coverage = measureCoverage(table, merged);
    out = formatHtmlPage(pageTitle(options), wholeScript(table, merged), &coverage);
  } else {
    out = formatScript(wholeScript(table, merged), options.format, true);
  }
  return 0;
}
