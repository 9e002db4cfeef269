// The merged script as one self-contained HTML page: inline style and script,
// nothing fetched, so it opens from disk on any system. The entries travel as
// JSON inside the page and are drawn in chunks as the reader scrolls, so a
// script of 100,000 lines opens and filters without freezing.
#pragma once

#include <string>
#include <vector>

#include "transcript/line_table.h"
#include "transcript/transcript.h"

// How many bins the coverage strip has at most.
constexpr size_t kCoverageBins = 100;

struct CoverageBin {
  int32_t first = 0, last = 0;  // line numbers
  int64_t lines = 0, recorded = 0;
};

// The table's lines of `script` (status "recorded" or "not recorded", in
// number order as wholeScript gives them) in up to kCoverageBins bins of
// nearly equal counts.
std::vector<CoverageBin> coverageBins(const std::vector<ScriptLine>& script);

// JSON text that can stand inside <script> as it is: "<", ">", "&" and the
// two JavaScript line separators U+2028 and U+2029 are written as \u escapes,
// so no text can close the element or start a comment.
std::string jsonForScriptElement(const std::string& json);

// The page. `coverage` is null without a line table; then no status shows.
std::string formatHtmlPage(const std::string& title, const std::vector<ScriptLine>& script,
                           const Coverage* coverage);
