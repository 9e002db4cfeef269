// The line table (对白编号.dat) as the whole script: every line number the game
// can record, with the text Tallowick records for it, and how much of it a set
// of recordings holds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "transcript/transcript.h"

struct TableLine {
  int32_t number;
  std::string text;  // UTF-8
};

struct LineTable {
  std::vector<TableLine> lines;  // in number order, each number once
  bool damagedText = false;      // bytes that are not GBK text, shown as U+FFFD
  int32_t unreadableTexts = 0;   // texts the table could not give (left empty, as Tallowick records them)
  int32_t unreadableReason = 0;  // the lookup component's reason for the first of them
  std::string repairs;           // what opening repaired, in words; empty when nothing
};

// Reads the table through the lookup component, from copies of its files
// (`sideFileBytes` empty when there is no side file), so the files are never
// changed: every line number above 50000 that column 1 holds by the tool's own
// key rule, with column 2 of the first record that holds it, which is what a
// search from record 1 finds. 0, or the component's reason code when the
// table does not open.
int32_t readLineTable(const std::string& path, std::string tableBytes, std::string sideFileBytes,
                      LineTable& table);

// The table's lines with the speakers the recordings give them and their
// status ("recorded" or "not recorded"), then the recorded lines the table
// lacks ("not in table") in the order of `recorded`.
std::vector<ScriptLine> wholeScript(const LineTable& table, const std::vector<ScriptLine>& recorded);

struct Coverage {
  int64_t tableLines = 0;  // distinct line numbers above 50000 in the table
  int64_t recorded = 0;    // how many of them the recordings hold (not withdrawn)
  // Runs of consecutive table numbers (in the table's number order) none of
  // which is recorded, as first and last number, in number order.
  std::vector<std::pair<int32_t, int32_t>> missing;
  std::vector<int32_t> notInTable;  // recorded numbers above 50000 the table lacks, in order
};

Coverage measureCoverage(const LineTable& table, const std::vector<ScriptLine>& recorded);

// Tenths of a percent, rounded down, so that a script with a line missing
// never reads as 100.0%.
std::string percent(int64_t part, int64_t whole);

// A few lines a player can read (format Text), or the four figures as JSON.
std::string formatCoverage(const Coverage& coverage, const std::string& tableName, TranscriptFormat format);
