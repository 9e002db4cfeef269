// Usage errors of a command-line tool, checked the same way for each tool:
// exit status 2, nothing on standard output, one line naming what is wrong
// and where the usage is, in English and in Chinese.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tool_language.h"

struct UsageCase {
  std::vector<std::string> args;
  std::string english;  // the whole problem
  std::string chinese;  // a part of it
};

// `run(args, language, out, err)` runs the tool's command and returns its status.
template <class Run>
void expectUsageErrors(const std::string& program, const std::vector<UsageCase>& cases, Run run) {
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.english);
    std::string out, err;
    EXPECT_EQ(run(c.args, ToolLanguage::English, out, err), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, program + ": " + c.english + "\nFor the usage: " + program + " --help\n");
    out.clear();
    err.clear();
    EXPECT_EQ(run(c.args, ToolLanguage::Chinese, out, err), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err.find(program + "："), 0u) << err;
    EXPECT_NE(err.find(c.chinese), std::string::npos) << err;
  }
}
