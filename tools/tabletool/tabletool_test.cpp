// tabletool: the build/dump round trip and the errors users will meet.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/tool_options.h"
#include "fakes/table_test_files.h"
#include "fakes/tool_usage_cases.h"
#include "tabletool/tabletool.h"

namespace {

class TabletoolTest : public TableFilesTest {
 protected:
  // Clears `out` and `err` before each call, so each assertion sees only that call's output.
  int run(const std::vector<std::string>& args) {
    out.clear();
    err.clear();
    return runTabletool(args, out, err, language);
  }
  std::string out, err;
  ToolLanguage language = ToolLanguage::English;
};

// UTF-8 texts: "对白" (two characters GBK holds), and an escaped tab,
// newline and backslash.
const std::string kRows =
    "50001\t\xE5\xAF\xB9\xE7\x99\xBD\n"
    "-7\ttab\\there, line\\nbreak, back\\\\slash\n"
    "3\t\n";

// Each combination of key type and text storage must dump back exactly the rows it was built from,
// including an escaped text and an empty text.
TEST_F(TabletoolTest, BuildThenDumpGivesTheRowsBack) {
  write("rows.tsv", kRows);
  const struct {
    const char* label;
    std::vector<std::string> options;
    std::string header;
  } cases[] = {
      {"int key, memo text", {}, "number:Int\ttext:Memo"},
      {"int key, text of 40 bytes", {"--text", "40"}, "number:Int\ttext:Text"},
      {"double key", {"--key", "double"}, "number:Double\ttext:Memo"},
      {"float key", {"--key", "float", "--text", "memo"}, "number:Float\ttext:Memo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = {"build", path("t.dat"), path("rows.tsv")};
    // Appends this case's options after the positional arguments.
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(run(args), 0) << err;
    ASSERT_EQ(run({"dump", path("t.dat"), "--header"}), 0) << err;
    EXPECT_EQ(out, c.header + "\n" + kRows);
  }
  // The text is stored as code page 936: the table reads back its GBK bytes.
  // The table's name is GBK too ("对白编号.dat"), and tabletool names the same
  // files as the tool whatever the system's code page.
#ifdef _WIN32
  std::string table = dir_ + "\\\xB6\xD4\xB0\xD7\xB1\xE0\xBA\xC5.dat";
#else
  // The file name is given as code page 936 bytes, and build must create it under that name.
  std::string table = dir_ + "/\xB6\xD4\xB0\xD7\xB1\xE0\xBA\xC5.dat";
#endif
  ASSERT_EQ(run({"build", table, path("rows.tsv")}), 0) << err;
  // Reads the built table through openTable. Column 2 must hold the text's code page 936 bytes
  // rather than UTF-8, and column 1 the key.
  ASSERT_TRUE(openTable(table, "a")) << lastTableError();
  EXPECT_EQ(readColumn(2).bytes, "\xB6\xD4\xB0\xD7");
  EXPECT_EQ(readColumn(1).integer, 50001);
}

// Reals must dump as they were typed. A fixed %.17g would turn 0.1 into 0.10000000000000001, so
// this needs shortestReal's search.
TEST_F(TabletoolTest, DumpPrintsNumbersInTheirShortestExactForm) {
  write("rows.tsv", "0.1\ta\n1e+300\tb\n-2.5\tc\n");
  ASSERT_EQ(run({"build", path("d.dat"), path("rows.tsv"), "--key", "double"}), 0) << err;
  ASSERT_EQ(run({"dump", path("d.dat")}), 0) << err;
  EXPECT_EQ(out, "0.1\ta\n1e+300\tb\n-2.5\tc\n");
}

TEST_F(TabletoolTest, BuildErrorsNameTheLineAndLeaveNoFile) {
  const struct {
    const char* label;
    std::string rows;
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {"missing tab", "1\tone\n2 two\n", {}, "rows.tsv:2: no tab"},
      {"bad number", "1\tone\nx\ttwo\n", {}, "rows.tsv:2: \"x\" is not a number"},
      {"int out of range", "4294967296\tone\n", {}, "rows.tsv:1:"},
      {"fraction for an int key", "1.5\tone\n", {}, "rows.tsv:1:"},
      {"float overflow", "1e39\tone\n", {"--key", "float"}, "rows.tsv:1:"},
      // U+1F600, a smiling face, has no code page 936 form.
      {"text GBK cannot hold", "1\tone\n2\tsmile \xF0\x9F\x98\x80\n", {}, "rows.tsv:2: the text"},
      {"not UTF-8", "1\t\xFF\n", {}, "rows.tsv:1: the text"},
      {"text wider than the column", "1\tabcdef\n", {"--text", "4"}, "rows.tsv:1: the text takes 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    write("rows.tsv", c.rows);
    std::vector<std::string> args = {"build", path("bad.dat"), path("rows.tsv")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The same bad.dat path is reused, so a file left by one case would fail the next.
    EXPECT_EQ(run(args), 1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(path("bad.dat")));
    EXPECT_FALSE(std::filesystem::exists(path("bad.EDT")));
  }
}

TEST_F(TabletoolTest, UsageErrorsNameTheWrongArgumentAndHelpExitsZero) {
  // Each case is checked in both languages against its English and Chinese messages.
  expectUsageErrors("tabletool", {
      {{"frobnicate", "x"}, "unknown command frobnicate", "未知的命令 frobnicate"},
      {{"build", "x.dat"}, "build needs OUT.dat and ROWS.tsv", "build 需要"},
      {{"build", "x", "y", "--key", "long"}, "option --key takes int|float|double, not \"long\"", "“long”"},
      {{"build", "x", "y", "--text", "0"}, "option --text takes memo or a width from 1 to 1000000, not \"0\"",
       "memo 或 1 到 1000000 的宽度"},
      {{"build", "x", "y", "--text"}, "option --text needs a value", "选项 --text 后面缺少取值"},
      {{"dump"}, "dump needs FILE.dat", "dump 需要"},
      {{"dump", "x.dat", "--key", "int"}, "unknown option --key", "未知的选项 --key"},
      {{"check", "x.dat", "y.dat"}, "unexpected argument y.dat", "多余的参数 y.dat"},
      {{"--frobnicate"}, "unknown option --frobnicate", "未知的选项 --frobnicate"},
  }, [](const std::vector<std::string>& args, ToolLanguage l, std::string& out, std::string& err) {
    return runTabletool(args, out, err, l);
  });
  language = ToolLanguage::English;
  // With no arguments the usage goes to `err` with status 2.
  EXPECT_EQ(run({}), 2);
  EXPECT_EQ(err.find("usage: tabletool build"), 0u) << err;
  // Every form of help exits 0 with the usage on `out`, including help after a subcommand.
  for (const auto& help : std::vector<std::vector<std::string>>{{"--help"}, {"build", "--help"}, {"-h"}}) {
    ASSERT_EQ(run(help), 0);
    EXPECT_EQ(out.find("usage: tabletool build"), 0u) << out;
  }
  language = ToolLanguage::Chinese;
  ASSERT_EQ(run({"--help"}), 0);
  EXPECT_EQ(out.find("用法：tabletool build"), 0u) << out;
  ASSERT_EQ(run({"--version"}), 0);
  EXPECT_EQ(out, std::string("tabletool ") + toolVersion() + "\n");
}

// The table is built for 3 records but claims 5 and ends in 2 stray bytes. check must report this
// without writing, and repair must fix it.
TEST_F(TabletoolTest, CheckReportsWithoutWritingAndRepairWrites) {
  TableImage image = numberedTable(3);
  image.recordCount = 5;
  std::string damaged = tableImageBytes(image) + "xx";
  write("t.dat", damaged);

  ASSERT_EQ(run({"check", path("t.dat")}), 0) << err;
  // The records start after a 260-byte header, and each is 16 bytes: 4 bytes, then a 4-byte key
  // and an 8-byte label.
  EXPECT_NE(out.find("records: 3 of 16 bytes, from offset 260"), std::string::npos) << out;
  EXPECT_NE(out.find("lowers the record count from 5"), std::string::npos) << out;
  EXPECT_NE(out.find("1 key Int offset 4 width 4"), std::string::npos) << out;
  EXPECT_NE(out.find("2 label Text offset 8 width 8"), std::string::npos) << out;
  EXPECT_NE(out.find("side file: none needed"), std::string::npos) << out;
  EXPECT_EQ(readFileBytes(path("t.dat")), damaged) << "check never writes";

  ASSERT_EQ(run({"repair", path("t.dat")}), 0) << err;
  std::string repaired = readFileBytes(path("t.dat"));
  EXPECT_EQ(int32At(repaired, 16), 3);
  // The repaired file is the 260-byte header plus 3 records of 16 bytes, 308 bytes in all.
  EXPECT_EQ(repaired.size(), 260u + 48u);
  // A second repair finds nothing left to change.
  ASSERT_EQ(run({"repair", path("t.dat")}), 0) << err;
  EXPECT_NE(out.find("nothing to repair"), std::string::npos);

  // A table with the protected magic fails check and repair with code -78.
  image.magic = kProtectedTableMagic;
  write("p.dat", tableImageBytes(image));
  EXPECT_EQ(run({"check", path("p.dat")}), 1);
  EXPECT_NE(err.find("-78 a password-protected table"), std::string::npos) << err;
  EXPECT_EQ(run({"check", path("missing.dat")}), 1);
  EXPECT_NE(err.find("-3 "), std::string::npos) << err;
  EXPECT_EQ(run({"repair", path("p.dat")}), 1);

  // In Chinese for a user whose Windows speaks it; the reason code stays.
  language = ToolLanguage::Chinese;
  // In Chinese the reason text is translated, but the numeric code stays.
  EXPECT_EQ(run({"check", path("missing.dat")}), 1);
  EXPECT_NE(err.find("missing.dat：-3 文件不存在"), std::string::npos) << err;
  write("rows.tsv", "1\tone\n2 two\n");
  EXPECT_EQ(run({"build", path("bad.dat"), path("rows.tsv")}), 1);
  EXPECT_NE(err.find("rows.tsv:2: 编号和文字之间没有制表符"), std::string::npos) << err;
}

}  // namespace
