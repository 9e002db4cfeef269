/*
 * Runs the transcript command. CLI11 reads the arguments into OptionValues from the kOptions
 * table, and readOptions checks them and turns them into Options. The command then either hands
 * its single recording to runFollow, or reads every recording, merges them, optionally reads a
 * line table, and writes a script, a whole-table script with a status column, coverage figures or
 * an HTML page. Messages and warnings go to `err` in the user's language. Finished output returns
 * 0, usage problems 2, and file problems 1; with --follow the result is runFollow's own.
 */
#include "transcript/transcript_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "common/tool_files.h"
#include "common/tool_options.h"
#include "lookup/table_format.h"
#include "transcript/follow.h"
#include "transcript/html_page.h"
#include "transcript/line_table.h"
#include "transcript/transcript.h"

namespace {

// Put in front of CSV output only, and only when Options::byteOrderMark is set.
const std::string kUtf8ByteOrderMark = "\xEF\xBB\xBF";
#ifdef _WIN32
// Makes asWindowsExpects convert text, Markdown and PO output to CR LF; elsewhere the LF endings
// from formatScript are kept.
const bool kWindowsLineEnds = true;
#else
const bool kWindowsLineEnds = false;
#endif

// ---- The options. This table is all there is to them: each row is one
// option with its value's name and what it does, and the usage lists them in
// this order. The values are read into OptionValues as given, then checked
// and turned into Options by readOptions.

struct OptionValues {
  std::vector<std::string> recordings;
  std::string table;
  // Defaults are kept as strings, so readFollowOptions cannot tell an explicit "--order recorded"
  // or "--format text" from no option at all, and it accepts both.
  std::string order = "recorded";
  std::string format = "text";
  bool coverage = false;
  bool keepBlank = false;
  bool noBom = false;
  bool follow = false;
  bool fromStart = false;
  bool clipboard = false;
  // Empty means --current was not given; readFollowOptions treats any non-empty value as given.
  std::string current;
  bool help = false;
  bool version = false;
};

// In every row of kOptions exactly one of `value` and `flag` is non-null. declareOptions and
// usageText both test `value` first.
struct OptionRow {
  const char* names;                 // as CLI11 takes them: "--format", "-h,--help"
  std::string OptionValues::*value;  // an option with a value, or
  bool OptionValues::*flag;          // a flag
  // Both arrays are indexed by languageIndex. Flags have empty value names, and usageText adds
  // none for them.
  const char* valueName[2];          // English, Chinese
  const char* meaning[2];
};

// usageText lists the options in this order. declareOptions relies on a "--table" row being here,
// because it calls get_option on it.
const OptionRow kOptions[] = {
    {"--format", &OptionValues::format, nullptr, {"FORMAT", "格式"},
     {"text (default), csv, json, markdown, po or html", "text（默认）、csv、json、markdown、po、html"}},
    {"--order", &OptionValues::order, nullptr, {"recorded|number", "recorded|number"},
     {"as first recorded (default) or by number", "按首次记录的先后（默认）或按编号排列"}},
    {"--keep-blank", nullptr, &OptionValues::keepBlank, {"", ""},
     {"keep lines withdrawn in every recording", "保留在每个记录里都被删除的句子"}},
    {"--table", &OptionValues::table, nullptr, {"LINES.dat", "对白编号.dat"},
     {"the whole script of this line table", "列出这个对白表的全部台词"}},
    {"--coverage", nullptr, &OptionValues::coverage, {"", ""},
     {"with --table: how much of it is recorded", "和 --table 同用：统计记录了表里多少句"}},
    {"--no-bom", nullptr, &OptionValues::noBom, {"", ""},
     {"CSV without the UTF-8 byte order mark", "CSV 开头不加 UTF-8 字节顺序标记（BOM）"}},
    {"--follow", nullptr, &OptionValues::follow, {"", ""},
     {"print each line as it is recorded, until Ctrl+C", "每记录一句就输出一句，直到按 Ctrl+C"}},
    {"--from-start", nullptr, &OptionValues::fromStart, {"", ""},
     {"with --follow: the lines already there first", "和 --follow 同用：先输出已有的句子"}},
    {"--clipboard", nullptr, &OptionValues::clipboard, {"", ""},
     {"with --follow: each new line on the clipboard", "和 --follow 同用：新台词也放到剪贴板上"}},
    {"--current", &OptionValues::current, nullptr, {"FILE", "文件"},
     {"with --follow: FILE holds the current line", "和 --follow 同用：文件里总是当前这一句"}},
    {"-h,--help", nullptr, &OptionValues::help, {"", ""}, {"this text", "显示本说明"}},
    {"--version", nullptr, &OptionValues::version, {"", ""}, {"the version", "显示版本"}},
};

// Indexed by languageIndex; usageText appends one row per option after the "options:" line.
const char* const kUsageHead[2] = {
    "usage: transcript RECORDING.ini... [options]\n"
    "       transcript [RECORDING.ini...] --table LINES.dat [--coverage] [options]\n"
    "       transcript --follow RECORDING.ini [follow options]\n"
    "Prints Tallowick recordings as UTF-8, merged into one script: one entry per\n"
    "line number, a file named later on the command line winning over one named\n"
    "earlier. With --table, the whole script of the line table with what the\n"
    "recordings add; with --coverage, how much of it they hold. With --follow,\n"
    "each line as Tallowick records it.\n"
    "\n"
    "options:\n",
    "用法：transcript 记录文件.ini... [选项]\n"
    "      transcript [记录文件.ini...] --table 对白编号.dat [--coverage] [选项]\n"
    "      transcript --follow 记录文件.ini [跟随选项]\n"
    "把 Tallowick 的记录文件合并成一份台词本，以 UTF-8 输出：每个对白编号一条，\n"
    "同一编号以命令行上写在后面的文件为准。加 --table 列出对白表的全部台词和\n"
    "记录情况，再加 --coverage 则统计记录了多少。加 --follow 则在 Tallowick 记录时\n"
    "逐句输出。\n"
    "\n"
    "选项：\n",
};

const char* const kUsageTail[2] = {
    "\n"
    "On Windows, recordings dropped onto transcript.exe in Explorer become\n"
    "NAME.txt and NAME.csv beside the first of them.\n",
    "\n"
    "在 Windows 资源管理器里把记录文件拖到 transcript.exe 上，会在第一个文件旁边\n"
    "写出同名的 .txt 和 .csv 文件。\n",
};

// Any language other than Chinese gets the English texts at index 0.
int languageIndex(ToolLanguage language) { return language == ToolLanguage::Chinese ? 1 : 0; }

void declareOptions(CLI::App& app, OptionValues& values) {
  prepareToolApp(app);
  for (const OptionRow& row : kOptions) {
    if (row.value != nullptr) {
      // A value given again replaces the earlier one, as before CLI11.
      app.add_option(row.names, values.*row.value)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    } else {
      // A flag binds the bool member the row points to.
      app.add_flag(row.names, values.*row.flag);
    }
  }
  // Two tables would leave the reader guessing which one was listed.
  app.get_option("--table")->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  // The positional list collects every non-option argument in command-line order, which is the
  // order mergeRecordings uses to let a later file win.
  app.add_option("recordings", values.recordings);
}

// Pads each option name to the widest one by display width, so the meanings line up even when
// value names are Chinese.
std::string usageText(ToolLanguage language) {
  const int l = languageIndex(language);
  std::vector<std::pair<std::string, const char*>> rows;
  size_t width = 0;
  for (const OptionRow& row : kOptions) {
    std::string names = row.names;
    // For "-h,--help" the comma is at 2, so "--help" is kept. With no comma, find gives npos, npos
    // + 1 wraps to 0, and the whole name is kept.
    std::string shown = names.substr(names.find(',') + 1);  // the long name
    if (row.value != nullptr) shown += std::string(" ") + row.valueName[l];
    rows.emplace_back(shown, row.meaning[l]);
    width = std::max(width, displayWidth(shown));
  }
  std::string usage = kUsageHead[l];
  for (const auto& row : rows) {
    // The subtraction cannot underflow, because `width` is the largest displayWidth over all rows.
    usage += "  " + row.first + std::string(width + 2 - displayWidth(row.first), ' ') + row.second + "\n";
  }
  return usage + kUsageTail[l];
}

struct Options {
  std::vector<std::string> recordings;
  std::string table;  // empty: no line table
  bool coverage = false;
  bool keepBlank = false;
  bool byteOrderMark = true;  // CSV: as Excel's "CSV UTF-8" starts, so that a double-click shows Chinese
  LineOrder order = LineOrder::Recorded;
  TranscriptFormat format = TranscriptFormat::Text;
  // With html set, `format` stays Text, and runTranscript checks `html` before it looks at
  // `format`.
  bool html = false;  // --format html: the script as one page
  bool follow = false;
  FollowOptions followOptions;
};

// --follow and its options: one recording, followed, and nothing else.
bool readFollowOptions(const OptionValues& values, ToolLanguage language, Options& options, std::string& problem) {
  // The follow options are copied before any check, so readOptions sees `follow` whatever the
  // outcome.
  options.follow = values.follow;
  options.followOptions.fromStart = values.fromStart;
  options.followOptions.clipboard = values.clipboard;
  options.followOptions.currentPath = values.current;
  options.followOptions.language = language;
  // Without --follow, any option that belongs to it is a usage problem.
  if (!values.follow) {
    if (values.fromStart || values.clipboard || !values.current.empty()) {
      problem = inLanguage(language, "--from-start, --clipboard and --current go with --follow",
                           "--from-start、--clipboard 和 --current 要和 --follow 一起用");
      return false;
    }
    return true;
  }
  // Follow mode needs exactly one positional recording: none and two both fail.
  if (values.recordings.size() != 1) {
    problem = inLanguage(language, "--follow follows one recording", "--follow 只跟随一个记录文件");
    return false;
  }
  // Format and order are compared with their default strings, so only values other than the
  // defaults are refused here.
  if (!values.table.empty() || values.coverage || values.keepBlank || values.format != "text" ||
      values.order != "recorded") {
    problem = inLanguage(language, "--follow prints each line as text: no --table, --coverage, --keep-blank, "
                                   "--format or --order with it",
                         "--follow 逐句输出文字：不能再加 --table、--coverage、--keep-blank、--format 或 --order");
    return false;
  }
  return true;
}

// The options in the command's own terms, or false with the usage problem.
bool readOptions(const OptionValues& values, ToolLanguage language, Options& options, std::string& problem) {
  options.recordings = values.recordings;
  options.table = values.table;
  options.coverage = values.coverage;
  options.keepBlank = values.keepBlank;
  options.byteOrderMark = !values.noBom;
  // Both arrays are indexed by the position readChoice returns, so they must stay in the same
  // order as the choice lists below. The sixth choice, "html", maps to Text and sets `html`
  // instead.
  const LineOrder orders[] = {LineOrder::Recorded, LineOrder::Number};
  // html is no TranscriptFormat: the page is made from the script itself.
  const TranscriptFormat formats[] = {TranscriptFormat::Text, TranscriptFormat::Csv, TranscriptFormat::Json,
                                      TranscriptFormat::Markdown, TranscriptFormat::Po, TranscriptFormat::Text};
  size_t order = 0, format = 0;
  if (!readChoice("--order", values.order, {"recorded", "number"}, language, order, problem) ||
      !readChoice("--format", values.format, {"text", "csv", "json", "markdown", "po", "html"}, language, format,
                  problem)) {
    return false;
  }
  options.order = orders[order];
  options.format = formats[format];
  options.html = values.format == "html";
  // Bad --order or --format values are reported before any follow conflict. In follow mode the
  // checks below do not apply.
  if (!readFollowOptions(values, language, options, problem)) return false;
  if (options.follow) return true;
  // With --table, recordings are optional: the table alone gives a whole script, with every line
  // not recorded.
  if (options.table.empty() && options.recordings.empty()) {
    problem = inLanguage(language, "no recording given", "没有给出记录文件");
    return false;
  }
  if (options.coverage && options.table.empty()) {
    problem = inLanguage(language, "--coverage needs --table", "--coverage 要和 --table 一起用");
    return false;
  }
  // Coverage has only text and JSON writers, so html, CSV, Markdown and PO are refused.
  if (options.coverage && (options.html || (options.format != TranscriptFormat::Text &&
                                            options.format != TranscriptFormat::Json))) {
    problem = inLanguage(language, "--coverage writes text or json only", "--coverage 只能输出 text 或 json");
    return false;
  }
  return true;
}

// ---- Reading the files

// Messages in the user's language: "transcript: <file>: <what>".
struct Messages {
  ToolLanguage language;
  const char* say(const char* english, const char* chinese) const { return inLanguage(language, english, chinese); }
  std::string about(const std::string& path, const std::string& text) const {
    // The Chinese form uses full-width colons and the English form ASCII ones; both end in a
    // newline so messages can be appended one after another.
    return language == ToolLanguage::Chinese ? "transcript：" + pathForDisplay(path) + "：" + text + "\n"
                                             : "transcript: " + pathForDisplay(path) + ": " + text + "\n";
  }
};

// Any result other than Missing or InUse falls to the generic "cannot be read".
std::string readFailureText(ToolFileRead result, const Messages& say) {
  switch (result) {
    case ToolFileRead::Missing: return say.say("no such file", "文件不存在");
    case ToolFileRead::InUse: return say.say("another program keeps it locked", "文件被其他程序锁住了");
    default: return say.say("cannot be read", "无法读取");
  }
}

// Reads the files in command-line order. The first file that cannot be read, or that is no
// recording, ends the run with only its own message in `err`.
bool readRecordings(const Options& options, const Messages& say, std::vector<Recording>& recordings,
                    std::string& err) {
  std::string warnings;
  for (const std::string& path : options.recordings) {
    std::string bytes;
    ToolFileRead read = readToolFileWaiting(path, bytes);
    if (read != ToolFileRead::Read) {
      err += say.about(path, readFailureText(read, say));
      return false;
    }
    // The slot is added before readRecording fills it in place; after a failure the caller
    // discards the vector anyway.
    recordings.emplace_back();
    RecordingProblem problem = readRecording(bytes, recordings.back());
    if (problem != RecordingProblem::None) {
      err += say.about(path, recordingProblemText(problem, say.language));
      return false;
    }
    if (recordings.back().damagedText) {
      warnings += say.about(path, say.say("some bytes are not GBK text; shown as U+FFFD",
                                          "有些字节不是 GBK 文字，显示为 U+FFFD（\xEF\xBF\xBD）"));
    }
    // This warning is collected, like the damaged-text one, and added to `err` only after every
    // file has read.
    if (recordings.back().nulTailCut) {
      warnings += say.about(path, say.say("ends in NUL bytes (left by a power loss); read without them",
                                          "结尾有 NUL 字节（断电留下的），已略过"));
    }
  }
  err += warnings;
  return true;
}

// Only reading failures and the table not opening return false. Repairs, unreadable texts, damaged
// bytes and an empty table are reported as warnings, and the run goes on.
bool readTable(const std::string& given, const Messages& say, LineTable& table, std::string& err) {
  const std::string path = withDefaultExtension(given);
  std::string bytes, sideBytes;
  ToolFileRead read = readToolFileWaiting(path, bytes);
  const std::string doesNotOpen = say.say("the table does not open: ", "对白表打不开：");
  // A generic read failure has no lookup reason code, so it gets its own text.
  if (read == ToolFileRead::Failed) {
    err += say.about(path, doesNotOpen + say.say("it cannot be read", "无法读取"));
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
    // The bytes are moved in, because readLineTable takes its copies by value.
    code = readLineTable(path, std::move(bytes), std::move(sideBytes), table);
  }
  if (code != 0) {
    err += say.about(path, doesNotOpen + tableCodeText(code, say.language));
    return false;
  }
  if (!table.repairs.empty()) {
    err += say.about(path, say.say("damaged at its end; Tallowick repairs it when it opens it (",
                                   "文件末尾有损坏，Tallowick 打开时会修复（") +
                               table.repairs +
                               say.say("). Read as repaired; the file itself is left as it is",
                                       "）。这里按修复后的内容读取，文件本身不改"));
  }
  // Only the first unreadable text's reason is shown, next to the count of all of them.
  if (table.unreadableTexts > 0) {
    err += say.about(path, std::to_string(table.unreadableTexts) +
                               say.say(" texts cannot be read (", " 句文字读不出（") +
                               tableCodeText(table.unreadableReason, say.language) +
                               say.say("); left empty, as Tallowick records them",
                                       "），和 Tallowick 记录时一样留空"));
  }
  if (table.damagedText) {
    err += say.about(path, say.say("some bytes are not GBK text; shown as U+FFFD",
                                   "有些字节不是 GBK 文字，显示为 U+FFFD（\xEF\xBF\xBD）"));
  }
  // An empty table still returns true. The listing then holds only the recorded lines, each marked
  // as not in the table.
  if (table.lines.empty()) {
    err += say.about(path, say.say("holds no line numbers above 50000: is it the line table?",
                                   "里面没有大于 50000 的编号：这是对白表吗？"));
  }
  return true;
}

// The output as Windows' own programs write their files: Notepad before
// Windows 10 shows lines ended by LF alone as one line, and Excel reads a CSV
// as the system's code page unless it starts with a byte order mark.
std::string asWindowsExpects(const std::string& out, const Options& options) {
  // CSV already ends its rows in CR LF inside formatScript, so it only gains the mark. JSON is
  // left byte for byte.
  switch (options.format) {
    case TranscriptFormat::Csv: return options.byteOrderMark ? kUtf8ByteOrderMark + out : out;
    case TranscriptFormat::Text:
    case TranscriptFormat::Markdown:
    case TranscriptFormat::Po: return kWindowsLineEnds ? withCrLf(out) : out;
    case TranscriptFormat::Json: break;
  }
  return out;
}


// The page's title: the first recording's name, else the table's, without
// its folder and ".ini".
std::string pageTitle(const Options& options) {
  // With no recordings the table gives the name. Both slash kinds count as folders.
  std::string name = pathForDisplay(options.recordings.empty() ? options.table : options.recordings[0]);
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // The extension is matched in any letter case through foldedName. A name that is exactly ".ini"
  // is kept whole.
  if (name.size() > 4 && foldedName(name.substr(name.size() - 4)) == ".ini") name.erase(name.size() - 4);
  return name;
}

}  // namespace

int runTranscript(const std::vector<std::string>& args, std::string& out, std::string& err, ToolLanguage language,
                  const FollowOutputs& followOutputs) {
  out.clear();
  // No arguments at all print the usage to `err` as a usage problem, not to `out` as --help does.
  if (args.empty()) {
    err += usageText(language);
    return 2;
  }
  CLI::App app;
  OptionValues values;
  declareOptions(app, values);
  Options options;
  std::string problem;
  if (!parseToolArguments(app, args, language, problem)) {
    err += usageErrorText("transcript", problem, language);
    return 2;
  }
  // Help and version are answered before readOptions, so other options given with them are not
  // checked.
  if (values.help) {
    out = usageText(language);
    return 0;
  }
  if (values.version) {
    out = std::string("transcript ") + toolVersion() + "\n";
    return 0;
  }
  if (!readOptions(values, language, options, problem)) {
    err += usageErrorText("transcript", problem, language);
    return 2;
  }
  // Follow mode bypasses reading, merging and formatting here; runFollow writes through
  // followOutputs.
  if (options.follow) return runFollow(options.recordings[0], options.followOptions, followOutputs);
  const Messages say{language};
  std::vector<Recording> recordings;
  // Recordings are merged before the table is read, so a recording problem is reported even when
  // the table is also bad.
  if (!readRecordings(options, say, recordings, err)) return 1;
  const std::vector<ScriptLine> merged = mergeRecordings(recordings, options.order, options.keepBlank);
  LineTable table;
  if (!options.table.empty() && !readTable(options.table, say, table, err)) return 1;
  if (options.html) {
    // The page is UTF-8 HTML as it stands: no byte order mark, no line ends to change.
    const Coverage coverage = measureCoverage(table, merged);
    out = options.table.empty() ? formatHtmlPage(pageTitle(options), merged, nullptr)
                                : formatHtmlPage(pageTitle(options), wholeScript(table, merged), &coverage);
    return 0;
  }
  if (options.coverage) {
    // The table's name is given for display, the same way paths appear in messages.
    out = formatCoverage(measureCoverage(table, merged), pathForDisplay(options.table), options.format);
  } else {
    out = options.table.empty() ? formatScript(merged, options.format, false)
                                : formatScript(wholeScript(table, merged), options.format, true);
  }
  // Every non-HTML result passes through here last, so the mark and line ends are added once,
  // after formatting.
  out = asWindowsExpects(out, options);
  return 0;
}
