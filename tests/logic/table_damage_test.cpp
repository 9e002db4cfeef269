// Lookup tables that another program damages while the tool holds them open,
// or between two recordings: cut short, overwritten with garbage, replaced by
// another table. Every lookup must still end, give a text of one of the tables
// or the empty text, and an open of a damaged table must fail with a reason
// code; once the tables are whole again, so are the lookups. Also built into
// the Windows tests, where the same cases run over the Windows file layer.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "capture/line_resolution.h"
#include "fakes/table_test_files.h"

namespace {

// Found ahead, found only from record 1, and not in the table; then a name.
const int32_t kLineNumbers[] = {50003, 50001, 50099};

std::string lineTextOf(int32_t number, const std::string& edition) {
  return edition + " line " + std::to_string(number);
}

// A line table with its texts in the side file, as the tool's own is.
void writeLineTable(const std::string& base, const std::string& edition) {
  TableImage image;
  image.recordSize = 12;
  image.columns = {imageColumn("number", kTypeInt, 4), imageColumn("text", kTypeMemo, 8)};
  SideImage side;
  for (int32_t number = 50001; number <= 50004; ++number) {
    int32_t block = appendChain(side, lineTextOf(number, edition));
    image.records += recordWith(12, 8, &block, 4, recordWith(12, 4, &number, 4));
    ++image.recordCount;
  }
  writeFileBytes(base + ".dat", tableImageBytes(image));
  writeFileBytes(base + ".EDT", sideImageBytes(side));
}

std::vector<std::string> lookUpRound() {
  std::vector<std::string> texts;
  for (int32_t number : kLineNumbers) {
    int32_t key = number;
    texts.push_back(lookUpText("a", &key));
  }
  int32_t nameNumber = 20;
  texts.push_back(lookUpText("b", &nameNumber));
  return texts;
}

std::string garbage(size_t size) {
  std::string bytes(size, '\0');
  uint32_t seed = 12345;
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

struct Damage {
  const char* what;
  const char* file;  // "lines.dat", "lines.EDT" or "names.dat"
  enum { CutTo, Garbage, OtherEdition } kind;
  long keep;  // bytes kept by CutTo; below 0, counted back from the end
};

TEST_F(TableFilesTest, TablesDamagedByAnotherProgramGiveFallbacksAndRecoverOnceWhole) {
  const std::string lineBase = path("lines"), lines = lineBase + ".dat", names = path("names.dat");
  auto writeWholeTables = [&] {
    writeLineTable(lineBase, "old");
    writeFileBytes(names, tableImageBytes(numberedTable(4)));  // names 10..40, "r10".."r40"
  };
  writeWholeTables();
  const std::vector<std::string> clean = {lineTextOf(50003, "old"), lineTextOf(50001, "old"),
                                          lineTextOf(50001, "old"), "r20"};
  // What a lookup may give: a text of either edition of the tables, or nothing.
  std::set<std::string> known = {"", "r10", "r20", "r30", "r40"};
  for (int32_t number = 50001; number <= 50004; ++number) {
    known.insert(lineTextOf(number, "old"));
    known.insert(lineTextOf(number, "new"));
  }

  // Garbage of the same size in a table of fixed-width texts is, for the
  // tool, records like any other: record 1's text is then what the garbage
  // holds there, no longer than the column.
  auto acceptable = [&](const Damage& damage, const std::string& text) {
    return known.count(text) == 1 || (damage.kind == Damage::Garbage && text.size() <= 8);
  };
  const Damage damages[] = {
      {"line table emptied", "lines.dat", Damage::CutTo, 0},
      {"line table cut inside its header", "lines.dat", Damage::CutTo, 40},
      {"line table cut inside its last record", "lines.dat", Damage::CutTo, -6},
      {"side file emptied", "lines.EDT", Damage::CutTo, 0},
      {"side file cut inside its first block", "lines.EDT", Damage::CutTo, 100},
      {"line table overwritten with garbage", "lines.dat", Damage::Garbage, 0},
      {"side file overwritten with garbage", "lines.EDT", Damage::Garbage, 0},
      {"name table overwritten with garbage", "names.dat", Damage::Garbage, 0},
      {"line table and side file replaced by another edition", "lines.dat", Damage::OtherEdition, 0},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    const std::string file = path(damage.file);
    auto damageFile = [&] {
      const std::string bytes = readFileBytes(file);
      if (damage.kind == Damage::OtherEdition) {
        writeLineTable(lineBase, "new");
      } else if (damage.kind == Damage::Garbage) {
        writeFileBytes(file, garbage(bytes.size()));
      } else {
        const long size = static_cast<long>(bytes.size());
        const long keep = damage.keep < 0 ? size + damage.keep : damage.keep;
        writeFileBytes(file, bytes.substr(0, static_cast<size_t>(keep < size ? keep : size)));
      }
    };

    // Damaged while open, after a first round found the lines.
    ASSERT_TRUE(openTable(lines, "a"));
    ASSERT_TRUE(openTable(names, "b"));
    ASSERT_EQ(lookUpRound(), clean);
    damageFile();
    for (int round = 0; round < 2; ++round) {
      for (const std::string& text : lookUpRound()) EXPECT_TRUE(acceptable(damage, text)) << "gave '" << text << "'";
    }
    closeAllTables();

    // Damaged when the next recording opens them: a damaged table is refused
    // with a reason, and the other still gives its texts.
    const bool opened = openTable(lines, "a");
    const int32_t linesCode = lastTableError();
    openTable(names, "b");
    if (!opened) {
      EXPECT_LT(linesCode, 0);
    }
    for (const std::string& text : lookUpRound()) EXPECT_TRUE(acceptable(damage, text)) << "gave '" << text << "'";
    closeAllTables();

    // Whole again (as the player copies the tables back): found again.
    writeWholeTables();
    ASSERT_TRUE(openTable(lines, "a"));
    ASSERT_TRUE(openTable(names, "b"));
    EXPECT_EQ(lookUpRound(), clean);
    closeAllTables();
  }
}

}  // namespace
