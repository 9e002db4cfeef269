/*
 * Implements the lookup-table calls over the in-memory FakeLookup: openTable appends a table and
 * makes it current, selectTable switches by alias, goToRecord and findForward move the current
 * table's record, and readColumn reads from it. findForward sets recordUnderTest while the
 * predicate runs, so a readColumn inside the predicate reads the candidate record without logging.
 * Tables are record lists under a path in files, and each step appends to the log.
 */
#include "fakes/lookup/fake_lookup_table.h"

FakeLookup& fakeLookup() {
  static FakeLookup lookup;
  return lookup;
}

void resetFakeLookup() { fakeLookup() = FakeLookup(); }

std::vector<FakeTableRecord> fakeTable(const std::vector<std::pair<int64_t, std::string>>& records) {
  std::vector<FakeTableRecord> table;
  for (const auto& record : records) {
    ColumnValue key;
    key.kind = ColumnKind::Int;
    key.integer = record.first;
    table.push_back({key, record.second});
  }
  return table;
}

FakeOpenTable* fakeOpenTable(const std::string& alias) {
  for (FakeOpenTable& table : fakeLookup().open) {
    if (table.alias == alias) return &table;
  }
  return nullptr;
}

static FakeOpenTable* currentTable() {
  FakeLookup& lookup = fakeLookup();
  return lookup.current < 0 ? nullptr : &lookup.open[lookup.current];
}

static const std::vector<FakeTableRecord>& recordsOf(const FakeOpenTable& table) {
  // operator[] adds an empty list for a path that was removed from files after opening, so such a
  // table reads as having no records.
  return fakeLookup().files[table.path];
}

bool openTable(const std::string& path, const std::string& alias) {
  FakeLookup& lookup = fakeLookup();
  bool alreadyOpen = false;
  for (const FakeOpenTable& table : lookup.open) alreadyOpen = alreadyOpen || table.path == path;
  // Reasons are checked in this order: a path already open under any alias gives -38, then a
  // scripted refusal code, then -3 for a path absent from files.
  lookup.lastError = alreadyOpen                            ? -38
                     : lookup.openRefusals.count(path) != 0 ? lookup.openRefusals[path]
                     : lookup.files.count(path) == 0        ? -3
                                                            : 0;
  if (lookup.lastError != 0) {
    lookup.log.push_back("open " + alias + " refused");
    return false;
  }
  lookup.open.push_back({path, alias, 1});
  lookup.current = static_cast<int>(lookup.open.size()) - 1;
  lookup.log.push_back("open " + alias);
  return true;
}

bool selectTable(const std::string& alias) {
  FakeLookup& lookup = fakeLookup();
  lookup.log.push_back("select " + alias);
  for (size_t i = 0; i < lookup.open.size(); ++i) {
    if (lookup.open[i].alias == alias) {
      lookup.current = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

bool goToRecord(int32_t n) {
  FakeOpenTable* table = currentTable();
  if (table == nullptr) return false;
  int32_t count = static_cast<int32_t>(recordsOf(*table).size());
  // n is clamped to 1..count: with 3 records, goto 7 lands on 3 and goto 0 on 1; with no records
  // it lands on 1. The log keeps the n asked for.
  table->currentRecord = n > count ? count : n;
  if (table->currentRecord < 1) table->currentRecord = 1;
  fakeLookup().log.push_back("goto " + table->alias + " " + std::to_string(n));
  return true;
}

bool findForward(TablePredicate predicate, void* context) {
  FakeLookup& lookup = fakeLookup();
  FakeOpenTable* table = currentTable();
  lookup.lastError = table == nullptr ? -67 : 0;
  if (table == nullptr) return false;
  // The search starts at the current record itself, so a second find without moving matches the
  // same record again.
  int32_t start = table->currentRecord < 1 ? 1 : table->currentRecord;
  lookup.log.push_back("find " + table->alias + " from " + std::to_string(start));
  int32_t count = static_cast<int32_t>(recordsOf(*table).size());
  for (int32_t record = start; record <= count; ++record) {
    lookup.recordUnderTest = record;
    bool match = predicate(context);
    lookup.recordUnderTest = 0;
    if (match) {
      table->currentRecord = record;
      lookup.log.push_back("find " + table->alias + " found " + std::to_string(record));
      return true;
    }
  }
  // On no match lastError stays 0 and the current record does not move.
  return false;
}

ColumnValue readColumn(int32_t n) {
  FakeLookup& lookup = fakeLookup();
  FakeOpenTable* table = currentTable();
  if (table == nullptr) return ColumnValue();
  int32_t record = lookup.recordUnderTest != 0 ? lookup.recordUnderTest : table->currentRecord;
  if (lookup.recordUnderTest == 0) lookup.log.push_back("read " + table->alias + " " + std::to_string(record));
  const std::vector<FakeTableRecord>& records = recordsOf(*table);
  // Records out of range and columns other than 1 and 2 give a default ColumnValue; column 2
  // carries the record's text in bytes.
  if (record < 1 || record > static_cast<int32_t>(records.size())) return ColumnValue();
  if (n == 1) return records[record - 1].key;
  ColumnValue text;
  if (n == 2) text.bytes = records[record - 1].text;
  return text;
}

void closeAllTables() {
  fakeLookup().open.clear();
  fakeLookup().current = -1;
  fakeLookup().log.push_back("close all");
}

int32_t lastTableError() { return fakeLookup().lastError; }
