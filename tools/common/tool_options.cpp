#include "common/tool_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "lookup/table_format.h"

namespace {

void allowExtrasEverywhere(CLI::App& app) {
  // Arguments no option takes are left over, so that the tool names them
  // itself instead of CLI11's English message.
  app.allow_extras();
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) allowExtrasEverywhere(*sub);
}

// How often `option` stands in `args`, alone or as "--option=value".
int timesGiven(const std::vector<std::string>& args, const std::string& option) {
  int times = 0;
  for (const std::string& arg : args) {
    if (arg == option || arg.compare(0, option.size() + 1, option + "=") == 0) ++times;
  }
  return times;
}

}  // namespace

void prepareToolApp(CLI::App& app) {
  app.set_help_flag();
  app.set_help_all_flag();
}

bool parseToolArguments(CLI::App& app, const std::vector<std::string>& args, ToolLanguage language,
                        std::string& problem) {
  allowExtrasEverywhere(app);
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    app.parse(reversed);
  } catch (const CLI::ArgumentMismatch& error) {
    // CLI11 names the option first: "--table: ..."; its value was missing or
    // it came twice.
    const std::string what = error.what();
    const std::string option = what.substr(0, what.find(':'));
    if (timesGiven(args, option) > 1) {
      problem = std::string(inLanguage(language, "option ", "选项 ")) + option +
                inLanguage(language, " given more than once", " 只能给一次");
    } else {
      problem = std::string(inLanguage(language, "option ", "选项 ")) + option +
                inLanguage(language, " needs a value", " 后面缺少取值");
    }
    return false;
  } catch (const CLI::ParseError& error) {
    problem = std::string(inLanguage(language, "wrong arguments: ", "参数有误：")) + error.what();
    return false;
  }
  std::vector<std::string> left = app.remaining(true);
  // CLI11 keeps the "--" that ends the options among what it leaves over.
  left.erase(std::remove(left.begin(), left.end(), "--"), left.end());
  if (left.empty()) return true;
  const std::string& first = left.front();
  if (first.size() > 1 && first[0] == '-') {
    problem = inLanguage(language, "unknown option ", "未知的选项 ") + first;
  } else {
    problem = inLanguage(language, "unexpected argument ", "多余的参数 ") + first;
  }
  return false;
}

bool readChoice(const std::string& option, const std::string& value, const std::vector<const char*>& choices,
                ToolLanguage language, size_t& choice, std::string& problem) {
  std::string allowed;
  for (size_t i = 0; i < choices.size(); ++i) {
    if (value == choices[i]) {
      choice = i;
      return true;
    }
    allowed += (i ? "|" : "") + std::string(choices[i]);
  }
  problem = badValueProblem(option, value, allowed, language);
  return false;
}

std::string badValueProblem(const std::string& option, const std::string& value, const std::string& allowed,
                            ToolLanguage language) {
  if (language == ToolLanguage::Chinese) {
    return "选项 " + option + " 的取值只能是 " + allowed + "，不能是“" + value + "”";
  }
  return "option " + option + " takes " + allowed + ", not \"" + value + "\"";
}

std::string usageErrorText(const std::string& program, const std::string& problem, ToolLanguage language) {
  if (language == ToolLanguage::Chinese) {
    return program + "：" + problem + "\n查看用法：" + program + " --help\n";
  }
  return program + ": " + problem + "\nFor the usage: " + program + " --help\n";
}

size_t displayWidth(const std::string& utf8) {
  size_t width = 0;
  for (size_t at = 0; at < utf8.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(utf8[at]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    // Three- and four-byte characters from U+1100 on are the wide ones in
    // the texts the tools print (Chinese, full-width punctuation).
    width += c >= 0xE1 ? 2 : 1;
  }
  return width;
}

const char* toolVersion() { return TALLOWICK_VERSION; }

std::string tableCodeText(int32_t code, ToolLanguage language) {
  const char* chinese = nullptr;
  switch (code) {
    case kNoSuchFile: chinese = "文件不存在"; break;
    case kLockConflict: chinese = "被其他程序锁住了"; break;
    case kBadTable: chinese = "不是编号表，或文件已损坏"; break;
    case kBadSideFile: chinese = "同名的 .EDT 文件缺失或损坏"; break;
    case kProtectedTable: chinese = "有密码保护"; break;
    default: break;
  }
  const bool inChinese = language == ToolLanguage::Chinese && chinese != nullptr;
  return std::to_string(code) + " " + (inChinese ? chinese : tableCodeMeaning(code));
}
