// transcript --format html: the page's data cannot break out of its script
// element, the coverage strip's bins, the page's frame. What the page does in
// a browser is tested in Chromium (tests/browser).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "transcript/html_page.h"

namespace {

// A table line as wholeScript gives it: recorded lines get a speaker, unrecorded ones an empty
// speaker.
ScriptLine tableLine(int32_t number, bool recorded) {
  return {std::to_string(number), true, number, recorded ? "人" : "", "t", recorded ? "recorded" : "not recorded"};
}

TEST(HtmlPage, EmbeddedJsonNeverClosesItsScriptElementAndReadsBackTheSame) {
  // These texts try to end the script element, open an HTML comment, or use an ampersand, the two
  // JavaScript line separators, quotes, a backslash or a CR LF.
  const std::string hostile[] = {
      "</script><script>alert(1)</script>",
      "<!-- <script>",
      "a & b > c",
      "line\u2028separator\u2029paragraph",
      "\"quoted\" \\ 'single'\r\nnext line",
  };
  for (const std::string& text : hostile) {
    SCOPED_TRACE(text);
    const std::string json = nlohmann::json(text).dump();
    const std::string embedded = jsonForScriptElement(json);
    EXPECT_EQ(embedded.find_first_of("<>&"), std::string::npos);
    EXPECT_EQ(embedded.find("\u2028"), std::string::npos);
    EXPECT_EQ(embedded.find("\u2029"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(embedded).get<std::string>(), text);
  }
  // The null status makes this a script without a line table, so the page must have no strip.
  std::vector<ScriptLine> script = {{"50001", true, 50001, "<b>", hostile[0], nullptr}};
  const std::string page = formatHtmlPage("</title><script>x</script>", script, nullptr);
  // The page's own script elements only: none from the texts.
  size_t scripts = 0;
  // The expected two are the entries JSON element and the page's own script; a text that broke out
  // would add more.
  for (size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) ++scripts;
  EXPECT_EQ(scripts, 2u);
  EXPECT_NE(page.find("<title>&lt;/title&gt;&lt;script&gt;x&lt;/script&gt;</title>"), std::string::npos);
  EXPECT_NE(page.find("<html lang=\"zh-CN\">"), std::string::npos);
  EXPECT_EQ(page.find("<svg"), std::string::npos) << "no coverage strip without a table";
  EXPECT_EQ(page.find("http"), std::string::npos) << "nothing is fetched";
}

TEST(HtmlPage, CoverageBinsSplitTheTableLinesEvenlyAndCountTheRecorded) {
  const struct {
    size_t tableLines;
    size_t bins;
    size_t firstBinLines, lastBinLines;
  } cases[] = {{0, 0, 0, 0}, {3, 3, 1, 1}, {100, 100, 1, 1}, {250, 100, 2, 3}, {100000, 100, 1000, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tableLines);
    std::vector<ScriptLine> script;
    for (size_t i = 0; i < c.tableLines; ++i) script.push_back(tableLine(50001 + static_cast<int32_t>(i), i % 2 == 0));
    script.push_back({"50", true, 50, "x", "not in the table", "not in table"});  // never in a bin
    const std::vector<CoverageBin> bins = coverageBins(script);
    ASSERT_EQ(bins.size(), c.bins);
    if (bins.empty()) continue;
    EXPECT_EQ(bins.front().lines, static_cast<int64_t>(c.firstBinLines));
    EXPECT_EQ(bins.back().lines, static_cast<int64_t>(c.lastBinLines));
    EXPECT_EQ(bins.front().first, 50001);
    EXPECT_EQ(bins.back().last, 50000 + static_cast<int32_t>(c.tableLines));
    int64_t lines = 0, recorded = 0;
    for (size_t i = 0; i < bins.size(); ++i) {
      lines += bins[i].lines;
      recorded += bins[i].recorded;
      if (i > 0) {
        // Consecutive table numbers must continue from one bin into the next, so no line is
        // skipped or counted twice.
        EXPECT_EQ(bins[i].first, bins[i - 1].last + 1);
      }
    }
    EXPECT_EQ(lines, static_cast<int64_t>(c.tableLines));
    // Even indices are recorded, so n lines hold (n + 1) / 2 recorded ones, for example 2 of 3.
    EXPECT_EQ(recorded, static_cast<int64_t>((c.tableLines + 1) / 2));
  }
}

}  // namespace
