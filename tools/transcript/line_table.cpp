/*
 * Reads a line table through the lookup component and compares it with the recordings.
 * readLineTable opens a copy of the table and its side file, and reports any repair the opening
 * made by comparing counts before and after. It then walks every record with a forward search
 * whose visitor never matches, and closes all tables again. The collected line numbers and GBK
 * texts are sorted and converted to UTF-8. wholeScript merges the table with the recorded lines
 * into one script with a status per line. measureCoverage counts recorded lines and groups missing
 * ones into runs. formatCoverage writes those counts as text or JSON.
 */
#include "transcript/line_table.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "capture/key_column.h"
#include "capture/line_resolution.h"
#include "common/gbk_utf8.h"
#include "lookup/lookup_table.h"
#include "lookup/table_format.h"
#include "lookup/table_registry.h"
#include "transcript/json_text.h"

namespace {

// A number the tool records.
bool isRecordableLine(int64_t number) { return number >= kFirstRecordedLine && number <= INT32_MAX; }

// visited is compared with the record count to tell whether the search went over the whole table.
// unreadableReason keeps the error code of the first text that could not be read.
struct TableScan {
  std::vector<TableLine> lines;          // GBK texts, in record order
  std::unordered_set<int32_t> numbers;   // those already found
  int64_t visited = 0;
  int32_t unreadableTexts = 0;
  int32_t unreadableReason = 0;
};

// Visits the record under test and never matches, so one search goes over the
// whole table from record 1. Column 1 rounded gives the only line number the
// record can hold; the tool's own key rule then says whether it does.
bool visitRecord(void* context) {
  // Each call handles one record, reached through readColumn, and returns false so the search goes
  // on.
  TableScan& scan = *static_cast<TableScan*>(context);
  ++scan.visited;
  double key = 0;
  // The range check comes before llround and rejects NaN and infinities, because a comparison with
  // NaN is false.
  if (!keyColumnNumber(readColumn(1), key) || !(std::fabs(key) < 4e9)) return false;  // NaN too
  // Rounds to the nearest whole number, so 50001.4 gives 50001.
  const int64_t candidate = std::llround(key);
  if (!isRecordableLine(candidate)) return false;
  int32_t number = static_cast<int32_t>(candidate);
  // A number already found is skipped, so only its first record in record order counts.
  if (!keyColumnMatches(&number) || !scan.numbers.insert(number).second) return false;
  const ColumnValue text = readColumn(2);
  if (lastTableError() != 0 && scan.unreadableTexts++ == 0) scan.unreadableReason = lastTableError();
  // A column 2 that holds no text gives an empty text, as in a recording.
  scan.lines.push_back({number, text.kind == ColumnKind::Text ? text.bytes : std::string()});
  return false;
}

// The int32 at `at` of a file's bytes (the record count, the block count).
int32_t wordAt(const std::string& bytes, size_t at) {
  // Returns 0 when the bytes are too short, for example for an empty side file.
  return bytes.size() >= at + 4 ? loadInt32(reinterpret_cast<const uint8_t*>(bytes.data() + at)) : 0;
}

std::string countChange(const char* what, int64_t before, int64_t after, const char* unit) {
  return std::string(what) + " " + std::to_string(before) + " -> " + std::to_string(after) + unit;
}

}  // namespace

int32_t readLineTable(const std::string& path, std::string tableBytes, std::string sideFileBytes,
                      LineTable& table) {
  // Cleared first, so a failed read leaves an empty table behind.
  table = LineTable();
  // Read before the bytes are moved into openTableCopy. Comparing them with the opened copy shows
  // what the opening repaired.
  const int32_t countBefore = wordAt(tableBytes, kRecordCountOffset);
  const int64_t lengthBefore = static_cast<int64_t>(tableBytes.size());
  const int32_t blocksBefore = wordAt(sideFileBytes, kBlockCountOffset);
  if (!openTableCopy(path, std::move(tableBytes), std::move(sideFileBytes), "")) return lastTableError();

  const LookupTable& opened = *tableRegistry().current;
  const int64_t lengthAfter = static_cast<int64_t>(opened.tableCopy.size());
  const int32_t blocksAfter = wordAt(opened.sideCopy, kBlockCountOffset);
  std::vector<std::string> repairs;
  if (opened.layout.recordCount != countBefore) {
    repairs.push_back(countChange("record count", countBefore, opened.layout.recordCount, ""));
  }
  if (lengthAfter != lengthBefore) {
    repairs.push_back(countChange("length", lengthBefore, lengthAfter, " bytes"));
  }
  // The block count is compared only when the layout uses a side file.
  if (opened.layout.needsSideFile && blocksAfter != blocksBefore) {
    repairs.push_back(countChange("side file's block count", blocksBefore, blocksAfter, ""));
  }
  // Joins the repairs, for example "record count 10 -> 12, length 100 -> 140 bytes".
  for (const std::string& repair : repairs) table.repairs += (table.repairs.empty() ? "" : ", ") + repair;

  TableScan scan;
  scan.numbers.reserve(static_cast<size_t>(opened.layout.recordCount));
  // The scan starts at record 1 so that the search covers the whole table.
  goToRecord(1);
  findForward(visitRecord, &scan);
  // A search that stopped early failed; its reason is the component's.
  const int64_t records = opened.layout.recordCount;
  // A search that visited fewer records than the layout counts is a failure. It reports the
  // component's error, or kSystemFailure if the component set none.
  int32_t code = scan.visited == records ? 0 : (lastTableError() != 0 ? lastTableError() : kSystemFailure);
  // Closed on success and failure alike, before the possible return.
  closeAllTables();
  if (code != 0) return code;

  // Records come in record order; the script and the coverage runs need number order.
  std::sort(scan.lines.begin(), scan.lines.end(),
            [](const TableLine& a, const TableLine& b) { return a.number < b.number; });
  for (TableLine& line : scan.lines) {
    std::string utf8;
    // gbkToUtf8 is called before the ||, so every text is still converted after one has failed,
    // and damagedText stays set once it is true.
    table.damagedText = !gbkToUtf8(line.text, utf8) || table.damagedText;
    table.lines.push_back({line.number, utf8});
  }
  table.unreadableTexts = scan.unreadableTexts;
  table.unreadableReason = scan.unreadableReason;
  return 0;
}

std::vector<ScriptLine> wholeScript(const LineTable& table, const std::vector<ScriptLine>& recorded) {
  // emplace keeps the first recorded line of each number when a recording holds it twice.
  std::unordered_map<int32_t, const ScriptLine*> byNumber(recorded.size());
  for (const ScriptLine& line : recorded) {
    if (line.numbered) byNumber.emplace(line.number, &line);
  }
  std::vector<ScriptLine> script;
  script.reserve(table.lines.size() + recorded.size());
  std::unordered_set<int32_t> inTable(table.lines.size());
  for (const TableLine& tableLine : table.lines) {
    inTable.insert(tableLine.number);
    ScriptLine line;
    line.line = std::to_string(tableLine.number);
    line.numbered = true;
    line.number = tableLine.number;
    line.text = tableLine.text;
    auto found = byNumber.find(tableLine.number);
    // A withdrawn recording counts as not recorded. The text always comes from the table, and the
    // speaker only from a recording that counts.
    const bool isRecorded = found != byNumber.end() && !isWithdrawn(*found->second);
    if (isRecorded) line.speaker = found->second->speaker;
    line.status = isRecorded ? "recorded" : "not recorded";
    script.push_back(line);
  }
  // Recorded lines without a number, or with one the table lacks, follow the table's lines in
  // recording order.
  for (const ScriptLine& line : recorded) {
    if (line.numbered && inTable.count(line.number) != 0) continue;
    script.push_back(line);
    script.back().status = "not in table";
  }
  return script;
}

Coverage measureCoverage(const LineTable& table, const std::vector<ScriptLine>& recorded) {
  std::unordered_set<int32_t> recordedNumbers(recorded.size());
  for (const ScriptLine& line : recorded) {
    // Only numbered, recordable lines that are not withdrawn count as recorded.
    if (line.numbered && isRecordableLine(line.number) && !isWithdrawn(line)) {
      recordedNumbers.insert(line.number);
    }
  }
  Coverage coverage;
  coverage.tableLines = static_cast<int64_t>(table.lines.size());
  std::unordered_set<int32_t> inTable(table.lines.size());
  bool inRun = false;
  for (const TableLine& line : table.lines) {
    inTable.insert(line.number);
    if (recordedNumbers.count(line.number) != 0) {
      ++coverage.recorded;
      inRun = false;
    } else if (inRun) {
      coverage.missing.back().second = line.number;
    } else {
      coverage.missing.emplace_back(line.number, line.number);
      inRun = true;
    }
  }
  for (int32_t number : recordedNumbers) {
    if (inTable.count(number) == 0) coverage.notInTable.push_back(number);
  }
  // The numbers come from an unordered set, so they are sorted for output.
  std::sort(coverage.notInTable.begin(), coverage.notInTable.end());
  return coverage;
}

namespace {

// At most this many runs are listed in the text summary; JSON lists them all.
constexpr size_t kRunsShown = 20;

std::string runText(const std::pair<int32_t, int32_t>& run) {
  return run.first == run.second ? std::to_string(run.first)
                                 : std::to_string(run.first) + "-" + std::to_string(run.second);
}

std::string plural(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string percent(int64_t part, int64_t whole) {
  // Truncated to tenths: 2 of 3 gives 666, shown as "66.6%". A zero whole gives "0.0%".
  const int64_t tenths = whole == 0 ? 0 : part * 1000 / whole;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

std::string formatCoverage(const Coverage& coverage, const std::string& tableName, TranscriptFormat format) {
  if (format == TranscriptFormat::Json) {
    JsonValue missing = JsonValue::array();
    for (const auto& run : coverage.missing) missing.push_back(JsonValue::array({run.first, run.second}));
    JsonValue notInTable = JsonValue::array();
    for (int32_t number : coverage.notInTable) notInTable.push_back(number);
    // Each field goes on its own indented line, and each value on one line through jsonOnOneLine.
    return "{\n  \"table_lines\": " + jsonOnOneLine(coverage.tableLines) + ",\n  \"recorded\": " +
           jsonOnOneLine(coverage.recorded) + ",\n  \"missing\": " + jsonOnOneLine(missing) +
           ",\n  \"not_in_table\": " + jsonOnOneLine(notInTable) + "\n}\n";
  }
  std::string out = tableName + ": the recordings hold " + std::to_string(coverage.recorded) + " of its " +
                    plural(coverage.tableLines, "line", "lines") + " (" +
                    percent(coverage.recorded, coverage.tableLines) + ").\n";
  const int64_t missingLines = coverage.tableLines - coverage.recorded;
  if (missingLines == 0) {
    out += "Nothing is missing.\n";
  } else {
    out += "Missing " + plural(missingLines, "line", "lines") + ", in " +
           plural(static_cast<int64_t>(coverage.missing.size()), "stretch", "stretches") +
           " to play again:\n";
    // Only the first kRunsShown runs are listed; the count of the rest follows.
    for (size_t i = 0; i < coverage.missing.size() && i < kRunsShown; ++i) {
      out += "  " + runText(coverage.missing[i]) + "\n";
    }
    if (coverage.missing.size() > kRunsShown) {
      out += "  ... and " + std::to_string(coverage.missing.size() - kRunsShown) +
             " more (--format json lists them all)\n";
    }
  }
  if (!coverage.notInTable.empty()) {
    out += "Recorded, but not in the table: " +
           plural(static_cast<int64_t>(coverage.notInTable.size()), "line", "lines") + " (";
    for (size_t i = 0; i < coverage.notInTable.size() && i < kRunsShown; ++i) {
      out += (i == 0 ? "" : ", ") + std::to_string(coverage.notInTable[i]);
    }
    // A trailing ", ..." marks numbers beyond the first kRunsShown.
    out += coverage.notInTable.size() > kRunsShown ? ", ...).\n" : ").\n";
  }
  return out;
}
