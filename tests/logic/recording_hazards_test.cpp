// What a player's own PC does to the recording file, each one played against
// the writer and its queue over the real file layer: another program's save
// or append at the worst moment, an edit that hides itself, a name typed
// another way, a scanner holding each new file, a viewer holding the file all
// evening, a power loss, a crash in the middle of a replacement, a name at the
// system's length limit. The system calls go through a table the test wraps,
// so the other program acts exactly between two of the writer's calls, and the
// clock and pauses of the writer's waits are simulated.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "fakes/fakes.h"
#include "fakes/scratch_files.h"
#include "fakes/simulated_clock_posix.h"
#include "platform/file_calls_posix.h"
#include "recording/pending_writes.h"
#include "recording/recording_file.h"
#include "recording/recording_writer.h"

namespace {

// The wrapped calls: counts, the simulated clock, and what another program
// does or refuses at a given call.
struct Calls {
  std::function<int(const char* path, int flags)> refuseOpen;        // an errno, or 0
  std::function<int(const char* from, const char* to)> refuseRename;  // an errno, or 0
  std::function<void(int fd)> afterWrite;
  std::function<void()> afterSync;  // a flushed file: the new copy, just before it is moved
  int renames = 0;
  int unflushedMoves = 0;  // copies moved into place with a write since their last flush
  bool lastWriteFlushed = true;
  int opens = 0;
  uint64_t bytesRead = 0;
  uint64_t bytesWritten = 0;
};
Calls theCalls;

bool isCopy(const char* path) {
  const char* name = strrchr(path, '/');
  return name != nullptr && strncmp(name, "/~tw", 4) == 0;
}

void wrapCalls() {
  theCalls = Calls();
  PosixFileCalls& calls = posixFileCalls;
  calls.open = [](const char* path, int flags, mode_t mode) {
    ++theCalls.opens;
    const int error = theCalls.refuseOpen ? theCalls.refuseOpen(path, flags) : 0;
    if (error != 0) {
      errno = error;
      return -1;
    }
    return ::open(path, flags, mode);
  };
  calls.pread = [](int fd, void* buffer, size_t size, off_t offset) {
    const ssize_t got = ::pread(fd, buffer, size, offset);
    if (got > 0) theCalls.bytesRead += static_cast<uint64_t>(got);
    return got;
  };
  calls.pwrite = [](int fd, const void* data, size_t size, off_t offset) {
    const ssize_t put = ::pwrite(fd, data, size, offset);
    if (put > 0) theCalls.bytesWritten += static_cast<uint64_t>(put);
    theCalls.lastWriteFlushed = false;
    if (theCalls.afterWrite) theCalls.afterWrite(fd);
    return put;
  };
  calls.fsync = [](int fd) {
    const int result = ::fsync(fd);
    theCalls.lastWriteFlushed = true;
    if (theCalls.afterSync) theCalls.afterSync();
    return result;
  };
  calls.rename = [](const char* from, const char* to) {
    ++theCalls.renames;
    if (isCopy(from) && !theCalls.lastWriteFlushed) ++theCalls.unflushedMoves;
    const int error = theCalls.refuseRename ? theCalls.refuseRename(from, to) : 0;
    if (error != 0) {
      errno = error;
      return -1;
    }
    return ::rename(from, to);
  };
  simulatePosixClock();
}


// Another program's whole-file save: the file replaced by new bytes.
void saveAsAnotherProgram(const std::string& path, const std::string& bytes) {
  const std::string other = path + ".other";
  writeFileBytes(other, bytes);
  ::rename(other.c_str(), path.c_str());
}

void appendAsAnotherProgram(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

std::vector<RecordingWrite> line(const char* section, const char* speaker, const char* text) {
  return {RecordingWrite{section, "s", speaker}, RecordingWrite{section, "c", text}};
}

class RecordingHazards : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSharedState();
    resetFakeControls();
    wrapCalls();
  }
  void TearDown() override {
    EXPECT_EQ(theCalls.unflushedMoves, 0) << "a copy was moved into place before it was on the disk";
    restorePosixFileCalls();
    setRecordingWaitAllowance(0);
    resetSharedState();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
  std::string file(const std::string& name) const { return directory + "/" + name; }
  // Names in the folder other than the recordings: a copy or journal left.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      if (entry.path().extension() != ".ini") names.push_back(entry.path().filename().string());
    }
    return names;
  }
  RecordingWriteResult write(const std::string& path, const std::vector<RecordingWrite>& writes) {
    size_t applied = 0;
    return writeRecordingValues(writer, path, writes, applied);
  }
  std::string directory = scratchDirectory();
  RecordingWriter writer;
};

TEST_F(RecordingHazards, AnotherProgramsChangesAtTheWorstMomentAreKept) {
  const std::string path = file("r.ini");
  writeFileBytes(path, "[50001]\r\ns=A\r\nc=one\r\n[50002]\r\ns=B\r\nc=two\r\n");

  // An editor saves while our copy is being made: its section stays, and our
  // change is made again on what it saved.
  theCalls.afterSync = [&]() {
    theCalls.afterSync = nullptr;
    saveAsAnotherProgram(path, readFileBytes(path) + "[60000]\r\nc=x\r\n");
  };
  ASSERT_EQ(write(path, line("50001", "A", "one, corrected")), RecordingWriteResult::Written);
  EXPECT_EQ(readFileBytes(path),
            "[50001]\r\ns=A\r\nc=one, corrected\r\n[50002]\r\ns=B\r\nc=two\r\n[60000]\r\nc=x\r\n");

  // Another program appends right after our append, before we close: its
  // bytes are not taken for ours, so our next key goes to our own section.
  theCalls.afterWrite = [&](int) {
    theCalls.afterWrite = nullptr;
    appendAsAnotherProgram(path, "[60001]\r\nk=v\r\n");
  };
  ASSERT_EQ(write(path, {RecordingWrite{"50003", "s", "C"}}), RecordingWriteResult::Written);
  ASSERT_EQ(write(path, {RecordingWrite{"50003", "c", "three"}}), RecordingWriteResult::Written);
  EXPECT_EQ(readFileBytes(path),
            "[50001]\r\ns=A\r\nc=one, corrected\r\n[50002]\r\ns=B\r\nc=two\r\n[60000]\r\nc=x\r\n"
            "[50003]\r\ns=C\r\nc=three\r\n[60001]\r\nk=v\r\n");

  // An edit of the same size that puts the write time back: a section
  // renumbered by hand is found, not added a second time.
  struct stat before {};
  stat(path.c_str(), &before);
  std::string bytes = readFileBytes(path);
  bytes.replace(bytes.find("[60001]"), 7, "[50004]");
  writeFileBytes(path, bytes);
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
  ASSERT_EQ(write(path, {RecordingWrite{"50004", "c", "four"}}), RecordingWriteResult::Written);
  EXPECT_EQ(readFileBytes(path),
            "[50001]\r\ns=A\r\nc=one, corrected\r\n[50002]\r\ns=B\r\nc=two\r\n[60000]\r\nc=x\r\n"
            "[50003]\r\ns=C\r\nc=three\r\n[50004]\r\nk=v\r\nc=four\r\n");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(RecordingHazards, WritesAreAppliedAsTheWritesInOrderAndRewriteNoMoreThanNeeded) {
  const std::string path = file("r.ini");
  const struct {
    const char* what;
    std::vector<RecordingWrite> writes;
    int renames;  // whole-file replacements
  } steps[] = {
      {"a new file, made whole through a copy", line("50001", "A", "one"), 1},
      {"a text ending in blanks: appended as written", line("50002", "B", "two  "), 0},
      {"the next line tidies it: one replacement", line("50003", "C", "three"), 1},
      {"a line recorded again: one replacement for both keys", line("50001", "D", "one again"), 1},
      {"按钮2: one replacement", line("50003", "", ""), 1},
      {"a line break, then blanked in the same batch: what is left is an append",
       {RecordingWrite{"50004", "c", "x\r\ny"}, RecordingWrite{"50004", "c", ""}}, 0},
      {"the same texts again: nothing written", line("50001", "D", "one again"), 0},
  };
  std::string expected;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    expected = iniTextAfterWrites(expected, IniEncoding::Gbk, step.writes);
    const int renamesBefore = theCalls.renames;
    ASSERT_NE(write(path, step.writes), RecordingWriteResult::Failed);
    EXPECT_EQ(readFileBytes(path), expected);
    EXPECT_EQ(theCalls.renames - renamesBefore, step.renames);
  }
}

TEST_F(RecordingHazards, APowerLossTailOfNulsIsCutAndEveryLineBeforeItKept) {
  const std::string lines = "[50001]\r\ns=A\r\nc=one\r\n";
  const struct {
    const char* what;
    std::vector<RecordingWrite> writes;
    std::string after;
  } cases[] = {
      {"a new line goes where the NULs began", line("50002", "B", "two"),
       lines + "[50002]\r\ns=B\r\nc=two\r\n"},
      {"a line recorded again", line("50001", "A", "uno"), "[50001]\r\ns=A\r\nc=uno\r\n"},
      {"nothing changes but the tail", line("50001", "A", "one"), lines},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = file("r.ini");
    writeFileBytes(path, lines + std::string(700, '\0'));
    writer = RecordingWriter();
    ASSERT_NE(write(path, c.writes), RecordingWriteResult::Failed);
    EXPECT_EQ(readFileBytes(path), c.after);
  }
}

TEST_F(RecordingHazards, ANameAtTheLengthLimitIsReplacedThroughAShortCopy) {
  const std::string path = file(std::string(251, 'n') + ".ini");  // 255 characters, the most a name has
  ASSERT_EQ(write(path, line("50001", "A", "one")), RecordingWriteResult::Written);
  ASSERT_EQ(write(path, line("50001", "A", "uno")), RecordingWriteResult::Written);
  EXPECT_EQ(readFileBytes(path), "[50001]\r\ns=A\r\nc=uno\r\n");
  EXPECT_TRUE(leftovers().empty());
}

// A scanner that holds every new file for 25 ms after it is closed: the copy
// cannot be moved at once. It is kept, and the next tick only moves it.
TEST_F(RecordingHazards, ACopyAScannerHoldsIsKeptAndOnlyMovedOnTheNextTick) {
  const std::string path = file("r.ini");
  std::string bytes;
  for (int n = 50001; n < 51001; ++n) bytes += "[" + std::to_string(n) + "]\r\ns=A\r\nc=line\r\n";
  writeFileBytes(path, bytes);
  sharedState().recordingIniPath = path;
  writeRecordingLine(path, "50005", "B", "the scene played first");  // to hold the file

  uint64_t heldUntilNs = 0;
  theCalls.afterWrite = [&](int) { heldUntilNs = simulatedClock().nanoseconds + 25000000u; };
  theCalls.refuseRename = [&](const char* from, const char*) {
    return isCopy(from) && simulatedClock().nanoseconds < heldUntilNs ? EBUSY : 0;
  };
  const uint64_t writtenBefore = theCalls.bytesWritten;
  writeRecordingLine(path, "50001", "C", "recorded again");
  EXPECT_EQ(pendingLineCount(path), 1) << "held past the 20 ms a fresh line may wait";
  int ticks = 0;
  while (pendingLineCount(path) > 0 && ticks < 10) {
    simulatedClock().nanoseconds += 50000000u;  // the next tick
    retryPendingWrites();
    ++ticks;
  }
  EXPECT_EQ(ticks, 1);
  EXPECT_LT(theCalls.bytesWritten - writtenBefore, bytes.size() * 3 / 2) << "one copy, not one per tick";
  bytes.replace(bytes.find("s=A\r\nc=line"), 11, "s=C\r\nc=recorded again");
  bytes.replace(bytes.find("[50005]\r\ns=A\r\nc=line"), 20, "[50005]\r\ns=B\r\nc=the scene played first");
  EXPECT_EQ(readFileBytes(path), bytes);
  EXPECT_TRUE(leftovers().empty());
}

// A replacement the system does not finish: the file is removed, then the
// held copy cannot be moved (a move over a file on FAT, or Wine's ReplaceFileW
// with a scanner on the copy). The copy, the one whole file left, becomes the
// file at the next try: no line is lost.
TEST_F(RecordingHazards, AReplacementThatRemovedTheFileAndStoppedTakesTheCopyBack) {
  const std::string path = file("r.ini");
  writeFileBytes(path, "[50001]\r\ns=A\r\nc=one\r\n[50002]\r\ns=B\r\nc=two\r\n");
  sharedState().recordingIniPath = path;
  uint64_t heldUntilNs = 0;
  bool removed = false;
  theCalls.afterWrite = [&](int) { heldUntilNs = simulatedClock().nanoseconds + 25000000u; };
  theCalls.refuseRename = [&](const char* from, const char* to) {
    if (!isCopy(from) || path != to || simulatedClock().nanoseconds >= heldUntilNs) return 0;
    if (!removed) ::unlink(path.c_str());
    removed = true;
    return EBUSY;
  };
  writeRecordingLine(path, "50001", "C", "one again");
  ASSERT_TRUE(removed);
  EXPECT_EQ(pendingLineCount(path), 1);
  simulatedClock().nanoseconds += 50000000u;  // the next tick
  retryPendingWrites();
  EXPECT_EQ(pendingLineCount(path), 0);
  EXPECT_EQ(readFileBytes(path), "[50001]\r\ns=C\r\nc=one again\r\n[50002]\r\ns=B\r\nc=two\r\n");
  writeRecordingLine(path, "50003", "D", "three");
  EXPECT_EQ(readFileBytes(path), "[50001]\r\ns=C\r\nc=one again\r\n[50002]\r\ns=B\r\nc=two\r\n"
                                 "[50003]\r\ns=D\r\nc=three\r\n");
  EXPECT_TRUE(leftovers().empty());
}

// A file that refuses for minutes (Excel, a sync client), from the first line
// of a recording on: a tick that tries again opens nothing more than the
// file, reads nothing, writes nothing, and waits for nothing; so too when the
// holder lets the file be read but not written, once it has been read.
TEST_F(RecordingHazards, WhileTheFileRefusesATickReadsAndWritesNothing) {
  const struct {
    const char* what;
    bool readingShared;
  } holders[] = {{"nothing shared", false}, {"reading shared", true}};
  for (const auto& holder : holders) {
    SCOPED_TRACE(holder.what);
    const std::string path = file(std::string(holder.what) + ".ini");
    std::string bytes;
    for (int n = 50001; n < 50501; ++n) bytes += "[" + std::to_string(n) + "]\r\ns=A\r\nc=line\r\n";
    writeFileBytes(path, bytes);
    sharedState().recordingIniPath = path;
    theCalls.refuseOpen = [&](const char* opened, int flags) {
      return path == opened && (!holder.readingShared || (flags & O_ACCMODE) != O_RDONLY) ? EBUSY : 0;
    };
    writeRecordingLine(path, "60000", "C", "new");
    writeRecordingLine(path, "60001", "D", "newer");
    ASSERT_EQ(pendingLineCount(path), 2);

    const uint64_t readBefore = theCalls.bytesRead;
    const uint64_t writtenBefore = theCalls.bytesWritten;
    const uint64_t clockBefore = simulatedClock().nanoseconds;
    const int opensBefore = theCalls.opens;
    for (int tick = 0; tick < 20; ++tick) retryPendingWrites();
    EXPECT_EQ(theCalls.bytesRead, readBefore);
    EXPECT_EQ(theCalls.bytesWritten, writtenBefore);
    EXPECT_EQ(simulatedClock().nanoseconds, clockBefore) << "a try again waits for nothing";
    EXPECT_LE(theCalls.opens - opensBefore, 20);

    theCalls.refuseOpen = nullptr;
    retryPendingWrites();
    EXPECT_EQ(pendingLineCount(path), 0);
    EXPECT_EQ(readFileBytes(path), bytes + "[60000]\r\ns=C\r\nc=new\r\n[60001]\r\ns=D\r\nc=newer\r\n");
  }
}

// A viewer that keeps the file open all evening sharing reading and writing
// but not deleting: no copy can be moved over it, so the content is written
// into the file in place, the copy kept as a journal until that is done.
TEST_F(RecordingHazards, AFileHeldWithoutDeleteSharingIsWrittenInPlace) {
  const std::string path = file("r.ini");
  writeFileBytes(path, "[50001]\r\ns=A\r\nc=one\r\n[50002]\r\ns=B\r\nc=two\r\n");
  theCalls.refuseRename = [&](const char*, const char* to) { return path == to ? EBUSY : 0; };
  sharedState().recordingIniPath = path;
  writeRecordingLine(path, "50001", "C", "one again");
  writeRecordingLine(path, "50003", "D", "three");
  EXPECT_EQ(pendingLineCount(path), 0) << "written while the viewer holds the file";
  EXPECT_EQ(readFileBytes(path), "[50001]\r\ns=C\r\nc=one again\r\n[50002]\r\ns=B\r\nc=two\r\n"
                                 "[50003]\r\ns=D\r\nc=three\r\n");
  EXPECT_TRUE(leftovers().empty());
}

// A crash in the middle of a replacement: on FAT a move over a file removes
// the file first, and a crash then leaves the copy alone; a crash in the
// middle of a write in place leaves the journal. Starting to record into that
// file again puts it right.
TEST_F(RecordingHazards, WhatAnInterruptedReplacementLeftIsPutRightAtTheNextStart) {
  const std::string path = file("r.ini");
  const std::string before = "[50001]\r\ns=A\r\nc=one\r\n";
  const std::string after = "[50001]\r\ns=B\r\nc=uno\r\n";

  // The move interrupted after the file was removed: the copy is taken back.
  writeFileBytes(path, before);
  theCalls.refuseRename = [&](const char* from, const char*) { return isCopy(from) ? EBUSY : 0; };
  ASSERT_EQ(write(path, line("50001", "B", "uno")), RecordingWriteResult::Failed);
  ASSERT_EQ(leftovers().size(), 1u) << "the copy is kept";
  ::unlink(path.c_str());
  theCalls.refuseRename = nullptr;
  EXPECT_EQ(recoverRecording(path), RecordingRecovery::CopyTakenBack);
  EXPECT_EQ(readFileBytes(path), after);
  EXPECT_TRUE(leftovers().empty());

  // A copy beside the file it was made for is stale: removed, the file kept.
  writer = RecordingWriter();
  writeFileBytes(path, before);
  theCalls.refuseRename = [&](const char* from, const char*) { return isCopy(from) ? EBUSY : 0; };
  ASSERT_EQ(write(path, line("50001", "B", "uno")), RecordingWriteResult::Failed);
  theCalls.refuseRename = nullptr;
  EXPECT_EQ(recoverRecording(path), RecordingRecovery::Nothing);
  EXPECT_EQ(readFileBytes(path), before);
  EXPECT_TRUE(leftovers().empty());

  // The write in place interrupted half way: the journal mends the file.
  writer = RecordingWriter();
  writeFileBytes(path, before);
  theCalls.refuseRename = [&](const char*, const char* to) { return path == to ? EBUSY : 0; };
  int writes = 0;
  PosixFileCalls& calls = posixFileCalls;
  const auto wrapped = calls.pwrite;
  static int* theWrites;
  theWrites = &writes;
  calls.pwrite = [](int fd, const void* data, size_t size, off_t offset) -> ssize_t {
    // The copy is written first, then the file in place: a crash after half
    // of that second write.
    if (++*theWrites == 2) {
      ::pwrite(fd, data, size / 2, offset);
      errno = EIO;
      return -1;
    }
    return ::pwrite(fd, data, size, offset);
  };
  EXPECT_EQ(write(path, line("50001", "B", "uno")), RecordingWriteResult::Failed);
  calls.pwrite = wrapped;
  theCalls.refuseRename = nullptr;
  EXPECT_EQ(recoverRecording(path), RecordingRecovery::MendedFromJournal);
  EXPECT_EQ(readFileBytes(path), after);
  EXPECT_TRUE(leftovers().empty());
}

// One file typed two ways: the lines written in the order they were recorded.
TEST_F(RecordingHazards, OneFileUnderTwoSpellingsKeepsTheOrderOfTheLines) {
  std::filesystem::create_directory(file("sub"));
  const std::string path = file("run.ini");
  const std::string otherSpelling = file("sub/../run.ini");
  sharedState().recordingIniPath = path;
  writeRecordingLine(path, "50001", "A", "one");
  theCalls.refuseOpen = [&](const char*, int) { return EBUSY; };
  writeRecordingLine(path, "50002", "B", "two");
  theCalls.refuseOpen = nullptr;
  sharedState().recordingIniPath = otherSpelling;  // stopped, the name typed again
  writeRecordingLine(otherSpelling, "50002", "B", "two, corrected");
  writeRecordingLine(otherSpelling, "50003", "C", "three");
  EXPECT_EQ(pendingLineCount(path), 2);
  EXPECT_EQ(pendingLineCount(otherSpelling), 2);
  retryPendingWrites();
  EXPECT_EQ(readFileBytes(path),
            "[50001]\r\ns=A\r\nc=one\r\n[50002]\r\ns=B\r\nc=two, corrected\r\n[50003]\r\ns=C\r\nc=three\r\n");
}

}  // namespace
