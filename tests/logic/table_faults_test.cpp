// The lookup tables when the system refuses a file call: every call that a
// round of lookups makes is failed in turn, once and then from there on. Each
// lookup must still give a text the tool can use (the right one, record 1's,
// or the empty text) with a reason code for any other, never crash or hang,
// change no byte of the tables, and leave no lock behind; an open that fails
// gives the reason of the error the system reported, for each error the layer
// tells apart. Also built into the
// Windows tests, where the same round runs over the Windows file layer.
#include <gtest/gtest.h>

#include <vector>

#include "capture/line_resolution.h"
#include "fakes/file_faults.h"
#include "fakes/table_test_files.h"

namespace {

// Found ahead, found only from record 1, and not in the table.
const int32_t kLineNumbers[] = {50003, 50001, 50099};

std::string lineTextOf(int32_t number) { return "line " + std::to_string(number) + " text"; }

// A line table with its texts in the side file, as the tool's own is.
void writeLineTable(TableFilesTest& test, const std::string& name) {
  TableImage image;
  image.recordSize = 12;
  image.columns = {imageColumn("number", kTypeInt, 4), imageColumn("text", kTypeMemo, 8)};
  SideImage side;
  for (int32_t number = 50001; number <= 50004; ++number) {
    int32_t block = appendChain(side, lineTextOf(number));
    image.records += recordWith(12, 8, &block, 4, recordWith(12, 4, &number, 4));
    ++image.recordCount;
  }
  writeFileBytes(name + ".dat", tableImageBytes(image));
  writeFileBytes(name + ".EDT", sideImageBytes(side));
  (void)test;
}

// An open that failed: its reason code, the first system call that failed
// during it, and whether that call was the side file's opening.
struct FailedOpen {
  int32_t code;
  std::string firstFailedCall;
  bool openingSideFile;
};

struct Round {
  std::vector<std::string> texts;  // one per line number, then the name
  std::vector<FailedOpen> failedOpens;
};

bool opensAFile(const std::string& call) { return call == "open" || call == "CreateFileW"; }

void openInRound(const std::string& path, const char* alias, Round& round) {
  const size_t before = fileCallLog().size();
  if (openTable(path, alias)) return;
  const std::vector<FileCall> calls = fileCallLog();
  FailedOpen failed{lastTableError(), "", false};
  int filesOpened = 0;  // the table file, then its side file
  for (size_t k = before; k < calls.size(); ++k) {
    if (opensAFile(calls[k].name)) ++filesOpened;
    if (!calls[k].failed) continue;
    failed.firstFailedCall = calls[k].name;
    // The side file's opening is its open and, natively, the look at what it is.
    failed.openingSideFile =
        filesOpened == 2 && (opensAFile(calls[k].name) || (calls[k].name == "fstat" && opensAFile(calls[k - 1].name)));
    break;
  }
  round.failedOpens.push_back(failed);
}

Round lookUpRound(const std::string& lines, const std::string& names) {
  Round round;
  openInRound(lines, "a", round);
  openInRound(names, "b", round);
  for (int32_t number : kLineNumbers) round.texts.push_back(lookUpText("a", &number));
  int32_t nameNumber = 20;
  round.texts.push_back(lookUpText("b", &nameNumber));
  return round;
}

// The reason an open gives when a system call fails with `error`: that
// error's own code, whichever call it was (a read that fails is no damaged
// table), except that a side file that cannot be opened is -35, and a lock
// refused as in use is another program's lock (natively also one refused as
// denied: POSIX reports a conflict either way).
int32_t reasonFor(FaultError error, const FailedOpen& open) {
  const std::string& call = open.firstFailedCall;
  if (open.openingSideFile) return -35;
  if (call == "fcntl lock" && error == FaultError::Denied) return -13;
  switch (error) {
    case FaultError::InUse: return call == "LockFile" || call == "fcntl lock" ? -13 : -12;
    case FaultError::Denied: return -6;
    case FaultError::DiskFull: return -14;
    case FaultError::Missing: return -3;
    case FaultError::Io: break;
  }
  return -1;
}

const char* nameOf(FaultError error) {
  switch (error) {
    case FaultError::InUse: return "in use";
    case FaultError::Denied: return "denied";
    case FaultError::DiskFull: return "disk full";
    case FaultError::Missing: return "missing";
    case FaultError::Io: break;
  }
  return "I/O error";
}

// True when another open of the file can lock every byte of it.
bool noLockHeldOn(const std::string& path) {
  std::string full;
  TableFile file;
  if (tableFullPath(path, full) != 0 || openTableFile(full, file) != 0) return false;
  bool free = lockTableFileRange(file, 0, kWholeFileLockLength) == 0;
  if (free) unlockTableFileRange(file, 0, kWholeFileLockLength);
  closeTableFile(file);
  return free;
}

bool anUnlockFailed() {
  for (const std::string& call : failedFileCalls()) {
    if (call == "UnlockFile" || call == "fcntl unlock") return true;
  }
  return false;
}

TEST_F(TableFilesTest, EveryFailedFileCallGivesAFallbackAndLeavesTheTablesAsTheyWere) {
  const std::string lineBase = path("lines"), lines = lineBase + ".dat", names = path("names.dat");
  writeLineTable(*this, lineBase);
  writeFileBytes(names, tableImageBytes(numberedTable(4)));  // names 10..40, "r10".. "r40"
  const std::string lineBytes = readFileBytes(lines), sideBytes = readFileBytes(lineBase + ".EDT"),
                    nameBytes = readFileBytes(names);

  armFileFaults(0, FaultMode::Once);
  const Round clean = lookUpRound(lines, names);
  const int callsInARound = fileCallsMade();
  closeAllTables();
  disarmFileFaults();
  ASSERT_EQ(clean.texts,
            (std::vector<std::string>{lineTextOf(50003), lineTextOf(50001), lineTextOf(50001), "r20"}));
  ASSERT_GT(callsInARound, 20);

  int failedCalls = 0;
  for (FaultError error : {FaultError::Io, FaultError::InUse, FaultError::Denied, FaultError::DiskFull,
                           FaultError::Missing}) {
    for (FaultMode mode : {FaultMode::Once, FaultMode::FromThenOn}) {
      for (int n = 1; n <= callsInARound; ++n) {
        SCOPED_TRACE((mode == FaultMode::Once ? "call " : "calls from ") + std::to_string(n) + ", " + nameOf(error));
        armFileFaults(n, mode, error);
        const Round round = lookUpRound(lines, names);
        failedCalls += fileCallsFailed();
        const bool unlockFailed = anUnlockFailed();
        disarmFileFaults();
        SCOPED_TRACE("first failed: " + firstFailedFileCall());

        ASSERT_EQ(round.texts.size(), clean.texts.size());
        for (size_t i = 0; i < round.texts.size(); ++i) {
          const std::string recordOne = i + 1 < round.texts.size() ? lineTextOf(50001) : "r10";
          EXPECT_TRUE(round.texts[i] == clean.texts[i] || round.texts[i] == recordOne || round.texts[i].empty())
              << "lookup " << i << " gave '" << round.texts[i] << "'";
        }
        for (const FailedOpen& open : round.failedOpens) {
          EXPECT_EQ(open.code, reasonFor(error, open)) << "failed call: " << open.firstFailedCall;
        }

        // A lock whose release failed stays until the table is closed.
        if (!unlockFailed) {
          EXPECT_TRUE(noLockHeldOn(lines));
          EXPECT_TRUE(noLockHeldOn(lineBase + ".EDT"));
          EXPECT_TRUE(noLockHeldOn(names));
        }
        closeAllTables();
        EXPECT_TRUE(noLockHeldOn(lines) && noLockHeldOn(lineBase + ".EDT") && noLockHeldOn(names));
        EXPECT_EQ(readFileBytes(lines), lineBytes);
        EXPECT_EQ(readFileBytes(lineBase + ".EDT"), sideBytes);
        EXPECT_EQ(readFileBytes(names), nameBytes);

        // Once the system takes the calls again, so do the tables.
        EXPECT_EQ(lookUpRound(lines, names).texts, clean.texts);
        closeAllTables();
      }
    }
  }
  RecordProperty("failed_calls", failedCalls);
  std::printf("table fault test: %d calls a round, %d calls failed in all\n", callsInARound, failedCalls);
}

}  // namespace
