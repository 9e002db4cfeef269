#include "transcript/transcript_program.h"

#include "common/tool_files.h"
#include "transcript/transcript.h"
#include "transcript/transcript_command.h"

const char kTranscriptBoxTitle[] = "transcript";

namespace {

const char kHowToUse[] =
    "transcript 把 Tallowick 的记录文件（名字以“-提取.ini”结尾）转换成\n"
    "文本文件和表格。\n"
    "\n"
    "用法：在资源管理器里把一个或几个记录文件拖到 transcript.exe 上。\n"
    "它会在第一个记录文件旁边写出同名的 .txt（用记事本打开）和\n"
    ".csv（用 Excel 打开）。拖入几个文件时合并成一份，每个对白编号一条。\n"
    "\n"
    "在命令提示符里运行 transcript --help 可以看到全部选项。";

// "D:\游戏\雨夜客栈-提取.ini" -> "D:\游戏\雨夜客栈-提取": the extension of the
// file's name goes, a dot in a folder's name stays.
std::string withoutExtension(const std::string& path) {
  const size_t name = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (name != std::string::npos && dot < name) || dot == name + 1) return path;
  return path.substr(0, dot);
}

bool samePath(std::string a, std::string b) {
  // Windows names files regardless of ASCII letter case.
  for (std::string* text : {&a, &b}) {
    for (char& c : *text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c == '/') c = '\\';
    }
  }
  return a == b;
}

// The command's messages without its name: the box says whose they are.
std::string withoutProgramName(const std::string& messages) {
  std::string out;
  const std::string name = "transcript：";
  for (size_t at = 0; at < messages.size();) {
    size_t end = messages.find('\n', at);
    if (end == std::string::npos) end = messages.size();
    std::string line = messages.substr(at, end - at);
    if (line.compare(0, name.size(), name) == 0) line.erase(0, name.size());
    out += line + "\n";
    at = end + 1;
  }
  return out;
}

}  // namespace

int convertDroppedRecordings(const std::vector<std::string>& paths, std::string& message) {
  if (paths.empty()) {
    message = kHowToUse;
    return 2;
  }
  const std::string base = withoutExtension(paths.front());
  const std::string textPath = base + ".txt", csvPath = base + ".csv";
  for (const std::string& path : paths) {
    if (samePath(path, textPath) || samePath(path, csvPath)) {
      message = "没有转换：结果会覆盖拖入的文件\n" + pathForDisplay(path) + "\n请只拖入记录文件（.ini）。";
      return 1;
    }
  }
  // Paths only: a dropped file whose name starts with "-" is still a file.
  std::vector<std::string> args = {"--format", "text", "--"};
  args.insert(args.end(), paths.begin(), paths.end());
  std::string text, csv, warnings, err;
  int status = runTranscript(args, text, warnings, ToolLanguage::Chinese);
  if (status == 0) {
    args[1] = "csv";
    status = runTranscript(args, csv, err, ToolLanguage::Chinese);
  }
  if (status != 0) {
    message = "没有转换，因为：\n" + withoutProgramName(warnings + err);
    return 1;
  }
  const bool written = writeToolFile(textPath, "\xEF\xBB\xBF" + withCrLf(text));
  if (!written || !writeToolFile(csvPath, csv)) {
    message = "无法写入\n" + pathForDisplay(written ? csvPath : textPath) +
              "\n请检查文件夹是否可写，或这个文件是否正被其他程序打开。";
    return 1;
  }
  message = "已写出：\n" + pathForDisplay(textPath) + "\n" + pathForDisplay(csvPath);
  if (paths.size() > 1) message += "\n\n（" + std::to_string(paths.size()) + " 个记录文件合并成一份）";
  if (!warnings.empty()) message += "\n\n注意：\n" + withoutProgramName(warnings);
  return 0;
}

int runTranscriptProgram(const std::vector<std::string>& args, const TranscriptSystem& system) {
  // Explorer hands over paths only; a command line with an option is typed,
  // even in a console of its own (a program started from a Unix terminal
  // under Wine has one too).
  bool optionGiven = false;
  for (const std::string& arg : args) optionGiven = optionGiven || (!arg.empty() && arg[0] == '-');
  if (!optionGiven && system.startedOnItsOwnConsole()) {
    std::string message;
    const int status = convertDroppedRecordings(args, message);
    system.showMessage(kTranscriptBoxTitle, message, status == 1);
    return status;
  }
  std::string out, err;
  const int status = runTranscript(args, out, err, system.language);
  // The output is whole before any of it is written: a failure writes none.
  const bool written = system.write(ToolStream::Out, out);
  system.write(ToolStream::Err, err);
  if (!written) {
    system.write(ToolStream::Err, system.language == ToolLanguage::Chinese ? "transcript：无法写出结果\n"
                                                                           : "transcript: cannot write the output\n");
    return 1;
  }
  return status;
}

TranscriptSystem realTranscriptSystem() {
  return TranscriptSystem{startedOnItsOwnConsole, writeToolText, showToolMessage, userToolLanguage()};
}
