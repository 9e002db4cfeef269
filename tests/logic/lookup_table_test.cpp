// The lookup-table component over real files: open-time checks and repairs,
// decoding, aliases and keys, going to and searching records, column reads.
// Also built into the Windows tests, where the same cases run over the
// Windows file layer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "fakes/table_test_files.h"
#include "lookup/table_registry.h"
#include "support/other_thread.h"

namespace {

using Mutation = std::function<void(TableImage&)>;

// ---- Opening: repairs of the record count and the length

struct RepairCase {
  const char* label;
  // headerCount is the value written into the header's count word. recordsPresent is the number of
  // whole records that actually follow the catalogue.
  int32_t headerCount;
  int32_t recordsPresent;
  // Bytes of 0x55 appended after the records. Neither 7 nor 2 bytes makes a whole 16-byte record,
  // so both must be cut off.
  size_t strayBytes;
  // The count the repaired file must hold: the lower of headerCount and recordsPresent.
  int32_t countAfter;
};

// Each case writes a table, opens it so repairs are written, closes it and reads the file back.
// The count word at byte 16 must hold countAfter, and the file must end right after that many
// 16-byte records.
TEST_F(TableFilesTest, OpenRepairsCountAndLength) {
  const RepairCase cases[] = {
      {"count above the whole records present", 5, 3, 0, 3},
      {"partial last record cut off", 5, 3, 7, 3},
      {"stray bytes after the last record", 3, 3, 2, 3},
      {"exact file kept", 3, 3, 0, 3},
      {"count below the records present", 2, 4, 0, 2},
      {"empty table", 0, 0, 0, 0},
  };
  for (const RepairCase& c : cases) {
    SCOPED_TRACE(c.label);
    TableImage image = numberedTable(c.recordsPresent);
    // numberedTable(n) writes its own count, which is overwritten here so that it can disagree
    // with the records present.
    image.recordCount = c.headerCount;
    image.records += std::string(c.strayBytes, '\x55');
    std::string file = write("t.dat", tableImageBytes(image));
    // The last error code is streamed on failure so that a refused repair case shows why it
    // failed.
    ASSERT_TRUE(openTable(file, "a")) << lastTableError();
    closeAllTables();
    std::string after = readFileBytes(file);
    EXPECT_EQ(int32At(after, 16), c.countAfter);
    // 116 bytes come before the catalogue, then two 72-byte column entries, then 16 bytes per
    // record. For countAfter 3 this is 116 + 144 + 48 = 308 bytes.
    EXPECT_EQ(after.size(), 116u + 72u * 2 + 16u * static_cast<size_t>(c.countAfter));
  }
}

// ---- Opening: refusals, and which repairs happen before them

struct RefusalCase {
  const char* label;
  Mutation mutate;
  int32_t code;
  // The value lastTableError must report after the refused open.
  bool repairedFirst;  // the count was already cut when the refusal came
};

// Every case starts from a three-record table whose header claims five and then applies one kind
// of damage. The refused alias must not be selectable. For damage in the column catalogue, the
// count word must already read 3 on disk, so that repair is written before the catalogue is
// checked.
TEST_F(TableFilesTest, OpenRefusesDamagedTables) {
  // Builds a mutation that replaces the second column entry, at index 1, with the given
  // descriptor.
  auto badColumn = [](ColumnDescriptor column) {
    return [column](TableImage& image) { image.columns[1] = column; };
  };
  const RefusalCase cases[] = {
      {"not a table", [](TableImage& t) { t.magic = 0x12345678; }, -22, false},
      {"password-protected", [](TableImage& t) { t.magic = kProtectedTableMagic; }, -78, false},
      {"newer version", [](TableImage& t) { t.version = 0x00010001; }, -23, false},
      {"record size 0", [](TableImage& t) { t.recordSize = 0; }, -22, false},
      {"negative record count", [](TableImage& t) { t.recordCount = -1; }, -22, false},
      {"word at 20 is 0", [](TableImage& t) { t.headerWord20 = 0; }, -22, false},
      {"no columns", [](TableImage& t) { t.columns.clear(); t.records.clear(); }, -22, false},
      {"type 13", badColumn(imageColumn("label", 13, 8)), -22, true},
      {"type 0", badColumn(imageColumn("label", 0, 8)), -22, true},
      {"text width 0", badColumn(imageColumn("label", kTypeText, 8, 0)), -22, true},
      {"negative offset", badColumn(imageColumn("label", kTypeInt, -1)), -22, true},
      {"name of 17 bytes", badColumn(imageColumn("abcdefghijklmnopq", kTypeInt, 4)), -22, true},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    TableImage image = numberedTable(3);
    image.recordCount = 5;  // the repair that may or may not come first
    // Applied after the count is set, so a mutation that clears the columns and records still
    // leaves the count at 5.
    c.mutate(image);
    std::string file = write("t.dat", tableImageBytes(image));
    EXPECT_FALSE(openTable(file, "a"));
    EXPECT_EQ(lastTableError(), c.code);
    EXPECT_FALSE(selectTable("a")) << "a refused table is not registered";
    if (c.repairedFirst) {
      // Three records are present, so the 5 written above has been lowered to 3.
      EXPECT_EQ(int32At(readFileBytes(file), 16), 3);
    }
  }
}

// Each truncated file must be refused with -22 and not read past its end. The cuts fall at 111
// inside the header, at 114 inside the column count word at 112, and at 116 + 72 + 10, ten bytes
// into the second catalogue entry.
TEST_F(TableFilesTest, OpenRefusesShortFiles) {
  std::string whole = tableImageBytes(numberedTable(1));
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"header cut short", whole.substr(0, 111)},
      {"no column count", whole.substr(0, 114)},
      {"catalogue cut short", whole.substr(0, 116 + 72 + 10)},
      {"column count far beyond the file", [&] {
         std::string bytes = whole;
         // A column count of 0x7FFFFFFF asks for a catalogue far longer than this file.
         putInt32(bytes, 112, 0x7FFFFFFF);
         return bytes;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(openTable(write("t.dat", c.bytes), "a"));
    EXPECT_EQ(lastTableError(), -22);
  }
}

// Unlike the 0x7FFFFFFF count above, the file here really is as long as a million 72-byte entries.
// The open is refused with -21 and not the -22 of a count that runs past the file.
TEST_F(TableFilesTest, CatalogueTooLargeToHoldIsNotRead) {
  // A sparse file long enough for a catalogue of a million columns.
  std::string bytes = tableImageBytes(numberedTable(0));
  putInt32(bytes, 112, 1000000);
  std::string file = write("huge.dat", bytes);
  // Extends the file to exactly the catalogue's length; only the first bytes hold data.
  std::filesystem::resize_file(file, 116 + 72 * 1000000LL);
  EXPECT_FALSE(openTable(file, "a"));
  EXPECT_EQ(lastTableError(), -21);
}

// ---- Opening: the side file

struct SideCase {
  const char* label;
  std::function<void(SideImage&)> mutate;
  bool sideExists;
  int32_t code;
};

// The one memo column makes a side file necessary. Its path swaps the table's extension for EDT,
// so m.dat pairs with m.EDT. A missing or malformed side file gives -35, and a side file of
// another version gives -36.
TEST_F(TableFilesTest, OpenChecksTheSideFile) {
  const SideCase cases[] = {
      {"missing", nullptr, false, -35},
      {"bad magic", [](SideImage& s) { s.magic = 0; }, true, -35},
      {"block count 0", [](SideImage& s) { s.blockCount = 0; }, true, -35},
      {"version differs", [](SideImage& s) { s.version = 0x00010001; }, true, -36},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.label);
    TableImage image;
    image.recordSize = 8;
    image.recordCount = 0;
    image.columns = {imageColumn("memo", kTypeMemo, 4)};
    write("m.dat", tableImageBytes(image));
    // Removed first so that a side file left by the previous case cannot satisfy the missing case.
    std::filesystem::remove(path("m.EDT"));
    SideImage side;
    // One chain holding the text; the mutation then damages the side header, and the header is
    // written unless the case is the missing file.
    appendChain(side, "hello");
    if (c.mutate) c.mutate(side);
    if (c.sideExists) write("m.EDT", sideImageBytes(side));
    EXPECT_FALSE(openTable(path("m.dat"), "a"));
    EXPECT_EQ(lastTableError(), c.code);
  }
}

// The words at bytes 20 and 24 are each set one below and one past the valid block numbers. Each
// of the four combinations must be refused with -35.
TEST_F(TableFilesTest, SideFileHeaderWordsMustLieInsideTheBlockCount) {
  for (size_t at : {20u, 24u}) {
    for (int32_t value : {-1, 2}) {
      SCOPED_TRACE(std::to_string(at) + " = " + std::to_string(value));
      TableImage image;
      image.recordSize = 8;
      image.columns = {imageColumn("memo", kTypeMemo, 4)};
      write("m.dat", tableImageBytes(image));
      SideImage side;
      appendChain(side, "x");  // two blocks: 0 and 1 are in range
      std::string bytes = sideImageBytes(side);
      putInt32(bytes, at, value);
      write("m.EDT", bytes);
      EXPECT_FALSE(openTable(path("m.dat"), "a"));
      EXPECT_EQ(lastTableError(), -35);
    }
  }
}

TEST_F(TableFilesTest, SideFileBlockCountLoweredToTheBlocksPresent) {
  TableImage image;
  image.recordSize = 8;
  image.columns = {imageColumn("memo", kTypeMemo, 4)};
  write("m.dat", tableImageBytes(image));
  SideImage side;
  appendChain(side, "x");
  // The header claims 9 blocks, but the file below holds only two whole blocks and four extra
  // bytes.
  side.blockCount = 9;
  std::string bytes = sideImageBytes(side) + "tail";  // 2 whole blocks and a bit
  write("m.EDT", bytes);
  ASSERT_TRUE(openTable(path("m.dat"), "a")) << lastTableError();
  closeAllTables();
  std::string after = readFileBytes(path("m.EDT"));
  // The block count word at byte 16 of the side file is lowered to the two blocks actually
  // present.
  EXPECT_EQ(int32At(after, 16), 2);
  EXPECT_EQ(after.size(), bytes.size()) << "the side file's length is never changed";
}

// ---- Opening copies held in memory

TEST_F(TableFilesTest, CopiesOpenAsTheFilesWouldAndTheFilesStayAsTheyAre) {
  // A damaged table with texts in a side file: count 5 over 3 records, stray bytes.
  TableImage image;
  image.recordSize = 12;
  // A count of 5 over three records, plus the two stray bytes added below, gives the copy both
  // repairs to make.
  image.recordCount = 5;
  image.columns = {imageColumn("key", kTypeInt, 4), imageColumn("memo", kTypeMemo, 8)};
  SideImage side;
  for (int32_t key : {7, 8, 9}) {
    int32_t first = appendChain(side, "text " + std::to_string(key));
    // The inner recordWith puts the key at offset 4. The outer one writes the chain's first block
    // number at offset 8 over that record.
    image.records += recordWith(12, 8, &first, 4, recordWith(12, 4, &key, 4));
  }
  const std::string tableBytes = tableImageBytes(image) + "xx";
  const std::string sideBytes = sideImageBytes(side);
  const std::string file = write("t.dat", tableBytes);
  write("t.EDT", sideBytes);

  // The path goes with the bytes. While the copy is registered, an open of the same path below is
  // refused with -38.
  ASSERT_TRUE(openTableCopy(file, tableBytes, sideBytes, "a")) << lastTableError();
  KeyMatch match{9};
  // Finds the record whose first column is 9; its memo is then read from the side bytes held in
  // memory.
  ASSERT_TRUE(findForward(keyMatches, &match));
  EXPECT_EQ(readColumn(2).bytes, "text 9");
  const LookupTable& copy = *tableRegistry().current;
  EXPECT_EQ(int32At(copy.tableCopy, 16), 3) << "the copy is repaired";
  EXPECT_EQ(copy.tableCopy.size(), tableBytes.size() - 2) << "and cut after its last record";
  EXPECT_FALSE(openTable(file, "b")) << "the same table, already open";
  EXPECT_EQ(lastTableError(), -38);
  closeAllTables();
  EXPECT_EQ(readFileBytes(file), tableBytes) << "the files are never touched";
  EXPECT_EQ(readFileBytes(path("t.EDT")), sideBytes);

  // Refusals as for the files: a side file that is missing, a damaged header.
  EXPECT_FALSE(openTableCopy(file, tableBytes, "", "a"));
  EXPECT_EQ(lastTableError(), -35);
  // 100 bytes stop inside the header, so the copy is refused with -22 like a short file.
  EXPECT_FALSE(openTableCopy(file, tableBytes.substr(0, 100), sideBytes, "a"));
  EXPECT_EQ(lastTableError(), -22);
  // Neither refused copy is registered, and closeAllTables above removed the good one.
  EXPECT_TRUE(tableRegistry().tables.empty());
}

// ---- Decoding every column type

double doubleOf(const ColumnValue& value) { return value.real; }

// One 96-byte record holds a value for every column type at its own offset; the side file holds
// the memo and bytes chains. readColumn numbers columns from 1 in catalogue order.
TEST_F(TableFilesTest, ReadsEveryColumnType) {
  TableImage image;
  image.recordSize = 96;
  image.recordCount = 1;
  image.columns = {
      imageColumn("byte", kTypeByte, 4),          imageColumn("short", kTypeShort, 5),
      imageColumn("int", kTypeInt, 8),            imageColumn("int64", kTypeInt64, 12),
      imageColumn("float", kTypeFloat, 20),       imageColumn("double", kTypeDouble, 24),
      imageColumn("bool", kTypeBool, 32),         imageColumn("late", kTypeDateTime, 36),
      imageColumn("early", kTypeDateTime, 44),    imageColumn("day", kTypeDateTime, 52),
      imageColumn("sub", kTypeSubPointer, 60),    imageColumn("cut", kTypeText, 64, 8),
      imageColumn("full", kTypeText, 72, 8),      imageColumn("none", kTypeText, 80, 8),
      imageColumn("memo", kTypeMemo, 88),         imageColumn("bytes", kTypeBytes, 92),
      imageColumn("nomemo", kTypeMemo, 0),
  };
  std::string record(96, '\0');
  // Read as a byte column this gives 255, so byte columns are unsigned.
  record[4] = '\xFF';
  // FE FF read as a short gives -2: the value is little-endian and signed.
  putBytes(record, 5, "\xFE\xFF", 2);
  putInt32(record, 8, -7);
  int64_t big = -1234567890123LL;
  putBytes(record, 12, &big, 8);
  float f = 0.1f;
  putBytes(record, 20, &f, 4);
  double d = -2.5e300;
  putBytes(record, 24, &d, 8);
  // A bool byte of 2 still reads as true.
  record[32] = 2;
  // 3e6 and -7e5 read back as 2958465 and -657434, the ends of the range a datetime column
  // returns, while 45000.75 inside the range is kept as it is.
  double late = 3e6, early = -7e5, day = 45000.75;
  putBytes(record, 36, &late, 8);
  putBytes(record, 44, &early, 8);
  putBytes(record, 52, &day, 8);
  // Reads back as 0xFFFFFFFF: the 32-bit word is widened without its sign.
  putInt32(record, 60, -1);
  // Texts stop at their first zero byte. Here that gives "ab", then all eight bytes when there is
  // no zero, then the empty text when the first byte is zero.
  putBytes(record, 64, "ab\0cdefg", 8);
  putBytes(record, 72, "abcdefgh", 8);
  putBytes(record, 80, "\0bcdefgh", 8);
  SideImage side;
  // Read as text, the memo stops at its zero byte, leaving 500 'm' then "tail". The bytes column
  // keeps zeros, as raw shows.
  std::string memo = std::string(500, 'm') + std::string("tail\0after", 10) + std::string(10, 'z');
  putInt32(record, 88, appendChain(side, memo));
  std::string raw("\x00\x01\x02", 3);
  putInt32(record, 92, appendChain(side, raw));
  image.records = record;  // column "nomemo" reads the status word 0: no chain
  write("all.dat", tableImageBytes(image));
  write("all.EDT", sideImageBytes(side));
  ASSERT_TRUE(openTable(path("all.dat"), "a")) << lastTableError();

  struct Expect {
    int32_t column;
    ColumnKind kind;
    std::function<void(const ColumnValue&)> check;
  };
  const Expect expects[] = {
      {1, ColumnKind::Byte, [](const ColumnValue& v) { EXPECT_EQ(v.integer, 255); }},
      {2, ColumnKind::Short, [](const ColumnValue& v) { EXPECT_EQ(v.integer, -2); }},
      {3, ColumnKind::Int, [](const ColumnValue& v) { EXPECT_EQ(v.integer, -7); }},
      {4, ColumnKind::Int64, [&](const ColumnValue& v) { EXPECT_EQ(v.integer, big); }},
      {5, ColumnKind::Float, [&](const ColumnValue& v) { EXPECT_EQ(v.real, static_cast<double>(f)); }},
      {6, ColumnKind::Double, [&](const ColumnValue& v) { EXPECT_EQ(v.real, d); }},
      {7, ColumnKind::Bool, [](const ColumnValue& v) { EXPECT_TRUE(v.flag); }},
      {8, ColumnKind::DateTime, [](const ColumnValue& v) { EXPECT_EQ(doubleOf(v), 2958465.0); }},
      {9, ColumnKind::DateTime, [](const ColumnValue& v) { EXPECT_EQ(doubleOf(v), -657434.0); }},
      {10, ColumnKind::DateTime, [](const ColumnValue& v) { EXPECT_EQ(doubleOf(v), 45000.75); }},
      {11, ColumnKind::SubPointer, [](const ColumnValue& v) { EXPECT_EQ(v.integer, 0xFFFFFFFFLL); }},
      {12, ColumnKind::Text, [](const ColumnValue& v) { EXPECT_EQ(v.bytes, "ab"); }},
      {13, ColumnKind::Text, [](const ColumnValue& v) { EXPECT_EQ(v.bytes, "abcdefgh"); }},
      {14, ColumnKind::Text, [](const ColumnValue& v) { EXPECT_EQ(v.bytes, ""); }},
      {15, ColumnKind::Text, [](const ColumnValue& v) { EXPECT_EQ(v.bytes, std::string(500, 'm') + "tail"); }},
      {16, ColumnKind::Bytes, [&](const ColumnValue& v) { EXPECT_EQ(v.bytes, raw); }},
      {17, ColumnKind::Text, [](const ColumnValue& v) { EXPECT_EQ(v.bytes, ""); }},
  };
  // Every read must reset the reason code to 0 and report the column's kind. Memo columns,
  // including the empty one, report Text.
  for (const Expect& e : expects) {
    SCOPED_TRACE("column " + std::to_string(e.column));
    ColumnValue value = readColumn(e.column);
    EXPECT_EQ(lastTableError(), 0);
    EXPECT_EQ(value.kind, e.kind);
    e.check(value);
  }
}

// ---- Block chains: sound ones and the malformed ones that must stop

struct ChainCase {
  const char* label;
  std::vector<std::string> blocks;  // data blocks 1, 2, ...
  int32_t blockCount;               // -1: as composed
  int32_t firstBlock;
  int32_t code;
  std::string bytes;
};

// readBlockChain walks a side image held in memory whose data blocks are numbered from 1. Each
// block names its next block and how many of its bytes are used. Sound chains give 0 and the
// joined bytes. A loop, a chain longer than the count allows, or a used size above 500 gives -60;
// a block past the file gives -59.
TEST(BlockChain, WalksSoundChainsAndStopsMalformedOnes) {
  const ChainCase cases[] = {
      {"two blocks, 500 and 20 bytes", {sideBlock(2, std::string(500, 'a')), sideBlock(0, std::string(20, 'b'))},
       -1, 1, 0, std::string(500, 'a') + std::string(20, 'b')},
      {"negative next ends the chain", {sideBlock(-5, "xy")}, -1, 1, 0, "xy"},
      {"used 0 or below adds nothing", {sideBlock(2, "ignored", 0), sideBlock(0, "zz", -3)}, -1, 1, 0, ""},
      {"no chain", {}, -1, 0, 0, ""},
      {"used above 500", {sideBlock(0, "x", 501)}, -1, 1, -60, ""},
      {"loop back to itself", {sideBlock(1, "x")}, -1, 1, -60, ""},
      {"loop of two", {sideBlock(2, "x"), sideBlock(1, "y")}, -1, 1, -60, ""},
      {"more blocks than the count allows", {sideBlock(2, "x"), sideBlock(0, "y")}, 2, 1, -60, ""},
      {"block beyond the file", {sideBlock(7, "x")}, 9, 1, -59, ""},
      {"huge block number", {sideBlock(0x7FFFFFFF, "x")}, 0x7FFFFFFF, 1, -59, ""},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.label);
    SideImage side;
    side.blocks = c.blocks;
    // -1 keeps the count sideImageBytes computes; any other value overrides it to push a chain
    // past the bounds.
    side.blockCount = c.blockCount;
    std::string bytes = sideImageBytes(side);
    TableFile file = memoryTableFile(bytes);
    // Starts with text in it so that leftover bytes after a failure would show; every case expects
    // exactly its own bytes.
    std::string chain = "left over";
    EXPECT_EQ(readBlockChain(file, c.firstBlock, chain), c.code);
    EXPECT_EQ(chain, c.bytes);
  }
}

// With no side file, decodeColumn refuses memo and bytes columns with -46, even though the slot
// names chain 1.
TEST(DecodeColumn, MemoAndBytesNeedASideFile) {
  uint8_t slot[4] = {1, 0, 0, 0};
  for (uint32_t type : {static_cast<uint32_t>(kTypeMemo), static_cast<uint32_t>(kTypeBytes)}) {
    ColumnValue value;
    EXPECT_EQ(decodeColumn(imageColumn("m", type, 0), slot, nullptr, value), -46);
  }
}

// Both columns start their chains at block 1, whose next block is itself. Each read meets the
// loop, gives -60, and returns the empty value of its own kind.
TEST_F(TableFilesTest, ChainFailureGivesTheEmptyValueOfTheColumn) {
  TableImage image;
  image.recordSize = 12;
  image.recordCount = 1;
  image.columns = {imageColumn("memo", kTypeMemo, 4), imageColumn("bytes", kTypeBytes, 8)};
  // Two int32 values of 1 at offsets 4 and 8: the first block numbers of the memo and bytes
  // columns.
  image.records = recordWith(12, 4, "\x01\x00\x00\x00\x01\x00\x00\x00", 8);
  SideImage side;
  side.blocks = {sideBlock(1, "loop")};
  write("c.dat", tableImageBytes(image));
  write("c.EDT", sideImageBytes(side));
  ASSERT_TRUE(openTable(path("c.dat"), "a"));
  for (int32_t column : {1, 2}) {
    ColumnValue value = readColumn(column);
    EXPECT_EQ(lastTableError(), -60);
    EXPECT_EQ(value.kind, column == 1 ? ColumnKind::Text : ColumnKind::Bytes);
    EXPECT_EQ(value.bytes, "");
  }
  // A search whose predicate could not read its column found nothing; that
  // is no failure of the search, and the reason code says so.
  KeyMatch none{1};
  EXPECT_FALSE(findForward(keyMatches, &none));
  // The predicate was called once, for the one record, even though its column read failed.
  EXPECT_EQ(none.calls, 1);
  EXPECT_EQ(lastTableError(), 0);
}

// ---- Columns that cannot be read

TEST_F(TableFilesTest, ColumnsWithoutASlotToReadGiveEmptyValues) {
  TableImage image = numberedTable(2);
  image.columns.push_back(imageColumn("past", kTypeInt64, 12));          // 12 + 8 > 16
  image.columns.push_back(imageColumn("wide", kTypeText, 8, 0x7FFFFFFF));  // far past the record
  write("t.dat", tableImageBytes(image));

  // No table at all: the empty text, and the "no current table" code.
  ColumnValue none = readColumn(2);
  EXPECT_EQ(none.kind, ColumnKind::Text);
  EXPECT_EQ(lastTableError(), -67);

  ASSERT_TRUE(openTable(path("t.dat"), "a"));
  const struct {
    int32_t column;
    int32_t code;
    ColumnKind kind;
  } cases[] = {
      {0, -9, ColumnKind::Text},   {5, -9, ColumnKind::Text},       {-1, -9, ColumnKind::Text},
      {3, -46, ColumnKind::Int64}, {4, -46, ColumnKind::Text},
  };
  // Columns 0, 5 and -1 lie outside the four columns and give -9 with the empty text. Columns 3
  // and 4 exist, but their slots do not fit the 16-byte record, so they give -46 with the empty
  // value of their own type.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    ColumnValue value = readColumn(c.column);
    EXPECT_EQ(lastTableError(), c.code);
    EXPECT_EQ(value.kind, c.kind);
    EXPECT_EQ(value.integer, 0);
    EXPECT_EQ(value.bytes, "");
  }
  // The same columns inside a search, read from the record under test.
  struct Seen {
    int32_t code;
  } seen{0};
  // The predicate returns true, so the search takes record 1 after reading column 3 of that
  // record.
  ASSERT_TRUE(goToRecord(1));
  findForward([](void* context) {
    readColumn(3);
    static_cast<Seen*>(context)->code = lastTableError();
    return true;
  }, &seen);
  EXPECT_EQ(seen.code, -46);
  // "r10" is the label that numberedTable gives record 1, whose key is 10.
  EXPECT_EQ(readColumn(2).bytes, "r10") << "sound columns still read";
}

// ---- Paths, aliases and keys

TEST(TablePaths, DefaultExtensionNeverSplitsATwoByteCharacter) {
  const struct {
    std::string path, table, side, name;
  } cases[] = {
      {"lines", "lines.EDB", "lines.EDT", "lines"},
      {"lines.", "lines.EDB", "lines.EDT", "lines"},
      {"lines.dat", "lines.dat", "lines.EDT", "lines"},
      {"C:\\v1.2\\lines", "C:\\v1.2\\lines.EDB", "C:\\v1.2\\lines.EDT", "lines"},
      {"C:\\a.b\\c.d.dat", "C:\\a.b\\c.d.dat", "C:\\a.b\\c.d.EDT", "c.d"},
      // 0x95 0x5C is one character whose second byte is a backslash.
      {"C:\\x.y\\\x95\x5C", "C:\\x.y\\\x95\x5C.EDB", "C:\\x.y\\\x95\x5C.EDT", "\x95\x5C"},
      {"\xB6\xD4\xB0\xD7.dat", "\xB6\xD4\xB0\xD7.dat", "\xB6\xD4\xB0\xD7.EDT", "\xB6\xD4\xB0\xD7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(withDefaultExtension(c.path), c.table);
    EXPECT_EQ(sideFilePathOf(withDefaultExtension(c.path)), c.side);
    EXPECT_EQ(tableNameOf(withDefaultExtension(c.path)), c.name);
  }
}

// An alias must start with a letter, ASCII or two-byte, followed only by letters or digits. A
// leading digit of either width, underscores, spaces, dots, the ideographic space and a lone lead
// byte are refused.
TEST(TableAliases, ValidNamesOnly) {
  const struct {
    std::string alias;
    bool valid;
  } cases[] = {
      {"a", true},
      {"b", true},
      {"Lines2", true},
      {"\xA3\xC1\xA3\xB1", true},        // full-width A then full-width 1
      {"\xB6\xD4\xB0\xD7" "9", true},    // Chinese characters then a digit
      {"\x81\x40", true},                // a GBK extension character
      {"1a", false},
      {"\xA3\xB1", false},               // a full-width digit cannot come first
      {"a_b", false},
      {"a b", false},
      {"a.", false},
      {"\xA1\xA1", false},               // the ideographic space is not a letter
      {"a\xB6", false},                  // a lead byte without its second byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alias);
    EXPECT_EQ(aliasIsValid(c.alias), c.valid);
  }
}

// ASCII letters compare without case, even after a two-byte character. The second byte of a
// two-byte character is compared exactly, and lengths must match.
TEST(TableKeys, CaseIgnoredForAsciiOnly) {
  EXPECT_TRUE(tableKeysEqual("Lines", "LINES"));
  EXPECT_TRUE(tableKeysEqual("\xB6\xD4" "a", "\xB6\xD4" "A"));
  EXPECT_FALSE(tableKeysEqual("\x81\x41", "\x81\x61")) << "second bytes are never case-folded";
  EXPECT_FALSE(tableKeysEqual("ab", "abc"));
}

// With table a open on record 3, each failed open must leave a current on that record and register
// no b. A missing file gives -3 with or without the default extension, a directory -6, the same
// file again -38 and an invalid alias -24.
TEST_F(TableFilesTest, OpenRefusalsLeaveTheRegistryAsItWas) {
  std::string tableBytes = tableImageBytes(numberedTable(3));
  write("one.dat", tableBytes);
  write("two.dat", tableBytes);
  std::filesystem::create_directories(path("dir.dat"));
  ASSERT_TRUE(openTable(path("one.dat"), "a"));
  ASSERT_TRUE(goToRecord(3));

  const struct {
    const char* label;
    std::string path, alias;
    int32_t code;
  } cases[] = {
      {"empty path", "", "b", -3},
      {"missing file", path("missing.dat"), "b", -3},
      {"missing file, default extension", path("one"), "b", -3},
      {"a directory", path("dir.dat"), "b", -6},
      {"same file again", path("one.dat"), "b", -38},
      {"same file, other spelling", path("ONE.DAT"), "a", -38},
      {"invalid alias", path("two.dat"), "2b", -24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (std::string(c.label) == "same file, other spelling" && !std::filesystem::exists(path("ONE.DAT"))) {
      continue;  // a case-sensitive file system: another spelling is another file
    }
    EXPECT_FALSE(openTable(c.path, c.alias));
    EXPECT_EQ(lastTableError(), c.code);
    EXPECT_EQ(readColumn(1).integer, 30) << "table a stays current on its record 3";
    EXPECT_FALSE(selectTable("b"));
  }
}

// Three tables whose aliases and names cross: x.dat has alias y, y.dat has alias x, and z.dat has
// no alias. Keys are matched, case ignored, against every alias first, then names, then full
// paths, so "Y" selects x.dat. Each table keeps its own current record across selects.
TEST_F(TableFilesTest, KeysFindAliasesThenNamesThenPaths) {
  std::string bytes = tableImageBytes(numberedTable(3));
  write("x.dat", bytes);
  write("y.dat", bytes);
  write("z.dat", bytes);
  ASSERT_TRUE(openTable(path("x.dat"), "y"));  // alias y, name x
  ASSERT_TRUE(openTable(path("y.dat"), "x"));  // alias x, name y
  ASSERT_TRUE(openTable(path("z.dat"), ""));
  ASSERT_TRUE(goToRecord(3));  // z on 3: tells z from the others
  auto currentIsZ = [] { return readColumn(1).integer == 30; };

  EXPECT_TRUE(currentIsZ()) << "the last table opened is current";
  ASSERT_TRUE(selectTable("Y"));  // the alias pass comes before the name pass
  EXPECT_FALSE(currentIsZ());
  // x.dat moves to record 2, while y.dat stays on record 1, where a newly opened table starts.
  ASSERT_TRUE(goToRecord(2));
  ASSERT_TRUE(selectTable("z"));  // by name
  EXPECT_TRUE(currentIsZ());
  ASSERT_TRUE(selectTable("x"));  // alias of y.dat, on record 1
  EXPECT_EQ(readColumn(1).integer, 10);
  ASSERT_TRUE(selectTable("y"));  // alias of x.dat, on record 2
  EXPECT_EQ(readColumn(1).integer, 20);
  ASSERT_TRUE(selectTable(path("z.dat")));  // by full path
  EXPECT_TRUE(currentIsZ());

  EXPECT_FALSE(selectTable("w"));
  // An unknown key and the empty key both fail with -66.
  EXPECT_EQ(lastTableError(), -66);
  EXPECT_FALSE(selectTable(""));
  EXPECT_EQ(lastTableError(), -66);
  EXPECT_TRUE(currentIsZ()) << "a failed select keeps the current table";
}

// ---- Going to records

TEST_F(TableFilesTest, GoToRecordClampsToTheCountReadNow) {
  write("t.dat", tableImageBytes(numberedTable(10)));
  ASSERT_TRUE(openTable(path("t.dat"), "a"));
  const struct {
    int32_t n, record;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}, {10, 10}, {1000, 10}, {INT32_MIN, 1}, {INT32_MAX, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    ASSERT_TRUE(goToRecord(c.n));
    EXPECT_EQ(lastTableError(), 0);
    EXPECT_EQ(readColumn(1).integer, c.record * 10);
  }
}

// On an empty table, goToRecord(1) succeeds. Reading a column then gives -10 and the empty text,
// and a search ends with code 0 without calling its predicate.
TEST_F(TableFilesTest, EmptyTableGoesToRecordOneAndReadsNothing) {
  write("e.dat", tableImageBytes(numberedTable(0)));
  ASSERT_TRUE(openTable(path("e.dat"), "a"));
  EXPECT_TRUE(goToRecord(1));
  ColumnValue value = readColumn(2);
  EXPECT_EQ(lastTableError(), -10);
  EXPECT_EQ(value.kind, ColumnKind::Text);
  EXPECT_EQ(value.bytes, "");
  KeyMatch any{10};
  EXPECT_FALSE(findForward(keyMatches, &any));
  EXPECT_EQ(lastTableError(), 0);
  EXPECT_EQ(any.calls, 0);
}

// ---- Searching forward

TEST_F(TableFilesTest, FindForwardStartsAtTheCurrentRecordAndNeverWraps) {
  write("t.dat", tableImageBytes(numberedTable(10)));
  ASSERT_TRUE(openTable(path("t.dat"), "a"));

  ASSERT_TRUE(goToRecord(3));
  KeyMatch three{30};
  EXPECT_TRUE(findForward(keyMatches, &three)) << "the current record itself is tested";
  EXPECT_EQ(readColumn(1).integer, 30);

  ASSERT_TRUE(goToRecord(5));
  EXPECT_FALSE(findForward(keyMatches, &three));
  EXPECT_EQ(lastTableError(), 0);
  EXPECT_EQ(readColumn(1).integer, 50) << "a failed search leaves the current record";

  ASSERT_TRUE(goToRecord(1));
  EXPECT_TRUE(findForward(keyMatches, &three));
  EXPECT_EQ(readColumn(1).integer, 30);
  EXPECT_EQ(readColumn(2).bytes, "r30");
}

// Record 3's first word is set to -1, yet the record is still visited and can match. The
// predicate's reads see the record under test, not the record the search began on.
TEST_F(TableFilesTest, PredicateReadsTheRecordUnderTestAndDeletedRecordsCount) {
  TableImage image = numberedTable(4);
  putInt32(image.records, 16 * 2, -1);  // record 3 deleted
  write("t.dat", tableImageBytes(image));
  ASSERT_TRUE(openTable(path("t.dat"), "a"));
  ASSERT_TRUE(goToRecord(2));
  struct Visit {
    std::vector<int64_t> keys;
    std::vector<std::string> labels;
  } visit;
  EXPECT_FALSE(findForward([](void* context) {
    Visit& v = *static_cast<Visit*>(context);
    v.keys.push_back(readColumn(1).integer);
    v.labels.push_back(readColumn(2).bytes);
    return false;
  }, &visit));
  EXPECT_EQ(visit.keys, (std::vector<int64_t>{20, 30, 40}));
  EXPECT_EQ(visit.labels, (std::vector<std::string>{"r20", "r30", "r40"}));

  ASSERT_TRUE(goToRecord(1));
  KeyMatch deleted{30};
  EXPECT_TRUE(findForward(keyMatches, &deleted));
  EXPECT_EQ(readColumn(1).integer, 30);
}

TEST_F(TableFilesTest, FindForwardAcrossManyBatches) {
  // Enough records for several reads of a batch; keys repeat so the first
  // match must be the one taken.
  const int32_t count = static_cast<int32_t>(3 * kSearchBatchBytes / 16 + 5);
  write("big.dat", tableImageBytes(keyedTable(count, [&](int32_t k) { return k == count ? 7 : k % 1000 + 1000; })));
  ASSERT_TRUE(openTable(path("big.dat"), "a"));
  KeyMatch last{7};
  ASSERT_TRUE(findForward(keyMatches, &last));
  EXPECT_EQ(readColumn(2).bytes, "r7");
  ASSERT_TRUE(goToRecord(count));
  EXPECT_TRUE(findForward(keyMatches, &last)) << "the last record is its own match";
  ASSERT_TRUE(goToRecord(2));
  KeyMatch repeated{1999};
  ASSERT_TRUE(findForward(keyMatches, &repeated));
  ASSERT_TRUE(goToRecord(1));  // now on record 999: found first, not a later copy
  // Searching again from record 999 finds record 999 itself.
  ASSERT_TRUE(findForward(keyMatches, &repeated));
  KeyMatch missing{-1};
  EXPECT_FALSE(findForward(keyMatches, &missing));
  EXPECT_EQ(lastTableError(), 0);
}

// The count word is read from the file for each search, not kept from the open.
TEST_F(TableFilesTest, SearchesSeeTheCountAsTheFileHoldsItNow) {
  std::string file = write("t.dat", tableImageBytes(numberedTable(5)));
  ASSERT_TRUE(openTable(file, "a"));
  ASSERT_TRUE(goToRecord(5));

  // Another program lowers the count: the current record now lies beyond it.
  std::fstream edit(file, std::ios::in | std::ios::out | std::ios::binary);
  edit.seekp(16);
  edit.write(int32Bytes(2).data(), 4);
  // With a count of 2, record 5 lies beyond the end: no record is tested and the code is 0.
  edit.flush();
  KeyMatch any{50};
  EXPECT_FALSE(findForward(keyMatches, &any));
  EXPECT_EQ(lastTableError(), 0);
  EXPECT_EQ(any.calls, 0);

  // ...and raises it again above the records present: the read comes short.
  edit.seekp(16);
  edit.write(int32Bytes(9).data(), 4);
  edit.flush();
  KeyMatch none{-1};
  EXPECT_FALSE(findForward(keyMatches, &none));
  // A count of 9 asks for records the file lacks. Record 5 is tested, then reading record 6 comes
  // up short and gives -62.
  EXPECT_EQ(lastTableError(), -62);
  EXPECT_EQ(none.calls, 1) << "record 5 was tested before record 6 came short";
}

// Once no table is open, searches, goToRecord and selectTable fail, with -67 where a code is
// checked. Closing also released the file, since it opens again.
TEST_F(TableFilesTest, ClosingEndsEverything) {
  write("t.dat", tableImageBytes(numberedTable(3)));
  ASSERT_TRUE(openTable(path("t.dat"), "a"));
  // Closing every table from inside a predicate ends the search safely.
  EXPECT_FALSE(findForward([](void*) {
    closeAllTables();
    return true;
  }, nullptr));
  EXPECT_EQ(lastTableError(), -67);

  ASSERT_TRUE(openTable(path("t.dat"), "a")) << "closing let the file go";
  closeAllTables();
  EXPECT_EQ(lastTableError(), 0);
  KeyMatch any{10};
  EXPECT_FALSE(findForward(keyMatches, &any));
  EXPECT_EQ(lastTableError(), -67);
  EXPECT_FALSE(goToRecord(1));
  EXPECT_EQ(lastTableError(), -67);
  EXPECT_FALSE(selectTable("a"));
}

// lastTableError is kept per thread: another thread sees 0 while this one keeps -66.
TEST_F(TableFilesTest, ReasonCodesAreKeptPerThread) {
  EXPECT_FALSE(selectTable("nothing"));
  int32_t elsewhere = 1;
  ASSERT_TRUE(runOnOtherThread([&] { elsewhere = lastTableError(); }));
  EXPECT_EQ(elsewhere, 0);
  EXPECT_EQ(lastTableError(), -66);
}

TEST_F(TableFilesTest, SearchInsideAPredicateKeepsTheOuterRecord) {
  write("t.dat", tableImageBytes(numberedTable(6)));
  ASSERT_TRUE(openTable(path("t.dat"), "a"));
  struct Outer {
    std::vector<int64_t> before, after;
    int innerFound = 0;
  } outer;
  EXPECT_FALSE(findForward([](void* context) {
    Outer& o = *static_cast<Outer*>(context);
    o.before.push_back(readColumn(1).integer);
    KeyMatch six{60};
    o.innerFound += findForward(keyMatches, &six) ? 1 : 0;
    o.after.push_back(readColumn(1).integer);
    return false;
  }, &outer));
  EXPECT_EQ(outer.before, (std::vector<int64_t>{10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(outer.after, outer.before);
  // Each of the six outer records finds key 60 from where it stands. The outer search still reads
  // 10 to 60 in order, both before and after the inner search.
  EXPECT_EQ(outer.innerFound, 6);
}

TEST_F(TableFilesTest, NestedLocksOfOneTableStack) {
  // A predicate that goes to a record and reads outside the search buffer of
  // another table takes locks the search already holds: they must nest.
  std::string bytes = tableImageBytes(numberedTable(3));
  write("a.dat", bytes);
  write("b.dat", bytes);
  ASSERT_TRUE(openTable(path("a.dat"), "a"));
  ASSERT_TRUE(openTable(path("b.dat"), "b"));
  ASSERT_TRUE(selectTable("a"));
  struct Inner {
    bool wentTo = false;
    int64_t fromB = 0;
  } inner;
  ASSERT_TRUE(findForward([](void* context) {
    Inner& in = *static_cast<Inner*>(context);
    in.wentTo = goToRecord(2);  // the header lock is held by the search
    selectTable("b");
    in.fromB = readColumn(1).integer;
    selectTable("a");
    return true;
  }, &inner));
  EXPECT_TRUE(inner.wentTo);
  EXPECT_EQ(inner.fromB, 10);
  // Every lock was given back: another open of the file can lock byte 16.
  TableFile other;
  // A second open of a.dat can lock byte 16 and the first byte of record 1, so the nested search
  // released both of its locks.
  ASSERT_EQ(openTableFile(path("a.dat"), other), 0);
  EXPECT_EQ(lockTableFileRange(other, 16, 1), 0);
  EXPECT_EQ(lockTableFileRange(other, 116 + 72 * 2, 1), 0);
  unlockTableFileRange(other, 16, 1);
  unlockTableFileRange(other, 116 + 72 * 2, 1);
  closeTableFile(other);
}

// Another open of the same file, in this same process, conflicts like another
// program would (the cross-process cases are in table_lock_test.cpp).
TEST_F(TableFilesTest, LocksOfAnotherOpenConflict) {
  write("t.dat", tableImageBytes(numberedTable(3)));
  ASSERT_TRUE(openTable(path("t.dat"), "a"));
  TableFile other;
  ASSERT_EQ(openTableFile(path("t.dat"), other), 0);

  // A lock held on byte 16 by the other open stops the search before any record is tested: -13 and
  // no predicate calls.
  ASSERT_EQ(lockTableFileRange(other, 16, 1), 0);
  KeyMatch any{20};
  EXPECT_FALSE(findForward(keyMatches, &any));
  EXPECT_EQ(lastTableError(), -13);
  EXPECT_EQ(any.calls, 0);
  unlockTableFileRange(other, 16, 1);

  // The offset of record 2: header and catalogue end at 116 + 72 * 2 = 260, and one 16-byte record
  // after that gives 276.
  int64_t record2 = 116 + 72 * 2 + 16;
  ASSERT_EQ(lockTableFileRange(other, record2, 1), 0);
  EXPECT_FALSE(findForward(keyMatches, &any)) << "a match is never taken without its lock";
  EXPECT_EQ(lastTableError(), -13);
  ASSERT_TRUE(goToRecord(2));
  // The locked record reads as 0 and reports -13.
  EXPECT_EQ(readColumn(1).integer, 0);
  EXPECT_EQ(lastTableError(), -13);
  ASSERT_TRUE(goToRecord(1));
  KeyMatch first{10};
  EXPECT_TRUE(findForward(keyMatches, &first)) << "records before the locked one are found";

  // Past the locked record: where the system refuses reads over another
  // open's locked bytes (Windows, and the native layer likewise), the batch
  // is read again record by record and the locked record stops the search as
  // its lock would; where reads pass (Wine), the unlocked copy of record 2 is
  // no match and the search goes on to record 3.
  TableFile mine;
  ASSERT_EQ(openTableFile(path("t.dat"), mine), 0);
  char probe[16];
  uint32_t got = 0;
  // A direct read of the locked bytes through a separate open shows whether this system refuses
  // such reads.
  bool refused = readTableFile(mine, record2, probe, 16, got) == -13;
  closeTableFile(mine);
  KeyMatch third{30};
  EXPECT_EQ(findForward(keyMatches, &third), !refused);
  EXPECT_EQ(lastTableError(), refused ? -13 : 0);
  EXPECT_EQ(third.calls, refused ? 1 : 4) << "a match is tested again under its lock";
  unlockTableFileRange(other, record2, 1);

  // A second open of the table is refused while another open holds a lock.
  ASSERT_EQ(lockTableFileRange(other, 16, 1), 0);
  closeAllTables();
  EXPECT_FALSE(openTable(path("t.dat"), "a"));
  EXPECT_EQ(lastTableError(), -13);
  unlockTableFileRange(other, 16, 1);
  closeTableFile(other);
}

}  // namespace
