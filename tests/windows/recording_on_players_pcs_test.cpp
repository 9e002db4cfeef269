// The recording file under what a player's Windows PC does to it, through the
// product's own queue of waiting writes and its writer (the capture ticks are
// calls to retryPendingWrites): another program holding the file in each
// access and sharing mode, a viewer holding a large recording all evening,
// the base name typed in other capitals, and what Windows keeps on a file
// that is replaced (its attributes, its creation time, a path near the limit).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/texts.h"
#include "platform/gbk_wide_win.h"
#include "recording/pending_writes.h"
#include "recording/recording_writer.h"
#include "windows/child_process.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A path for the wide functions, with the \\?\ prefix past the plain limit.
std::wstring longPath(const std::string& path) {
  const std::wstring wide = widePath(path);
  return wide.size() < MAX_PATH ? wide : L"\\\\?\\" + wide;
}

// The file's bytes, read as a program that shares everything reads them (so
// also while another program holds it sharing writing).
std::string sharedBytes(const std::string& path) {
  HANDLE file = CreateFileW(longPath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(cannot open)";
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

// The writes of a line as the capture makes them.
void addLine(std::vector<RecordingWrite>& writes, const std::string& section, const std::string& speaker,
             const std::string& text) {
  writes.push_back({section, "s", speaker});
  writes.push_back({section, "c", text});
}

// The Linux process that runs this Wine process (Wine opens files in its
// server, so /proc/self there would be the server's): the one whose command
// line starts with a path this program's path ends with, as Wine gives it
// from a Unix shell ("build/win32/tests/windows_tests.exe") or from
// CreateProcess (the whole Windows path), and names the test running. Empty
// when none is found.
std::string ownProcessFolder() {
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  const std::string path = wideToGbk(exe);
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string found;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    const std::string pid = wideToGbk(entry.cFileName);
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string commandLine = sharedBytes("Z:\\proc\\" + pid + "\\cmdline");
    std::string program = commandLine.substr(0, commandLine.find('\0'));
    for (char& c : program) c = c == '/' ? '\\' : c;
    if (!program.empty() && program.size() <= path.size() &&
        _stricmp(path.c_str() + path.size() - program.size(), program.c_str()) == 0 &&
        (commandLine.size() == program.size() + 1 || commandLine.find(test) != std::string::npos)) {
      found = "Z:\\proc\\" + pid;
    }
  } while (found.empty() && FindNextFileW(search, &entry));
  FindClose(search);
  return found;
}

// The bytes the Linux process `folder` has passed to the system to write
// ("wchar" of its /proc/<pid>/io).
unsigned long long bytesWritten(const std::string& folder) {
  std::istringstream lines(sharedBytes(folder + "\\io"));
  std::string name;
  unsigned long long value = 0;
  while (lines >> name >> value) {
    if (name == "wchar:") return value;
  }
  return 0;
}

class RecordingOnAPlayersPC : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = scratchFolder("recording-pc");
    emptyFolder(folder);
  }
  void TearDown() override {
    giveUpPendingWrites();
    emptyFolder(folder);
  }
  // A line recorded through the queue, and kept for the expected file.
  void record(const std::string& path, const std::string& section, const std::string& speaker,
              const std::string& text) {
    writeRecordingLine(path, section, speaker, text);
    addLine(writes, section, speaker, text);
  }
  std::string expected(const std::string& before = std::string()) {
    return iniTextAfterWrites(before, IniEncoding::Gbk, writes);
  }
  std::string folder;
  std::vector<RecordingWrite> writes;
};

// The nine modes another program can hold the file in (Wine's conformance test
// of the system's INI writer holds it so): where it shares reading and writing
// the system writer succeeds at once, and so do a new line and a line recorded
// again (written into the file in place); in the six others they wait, and
// land on the first tick after it lets go.
TEST_F(RecordingOnAPlayersPC, AHolderSharingReadingAndWritingTakesTheLinesAtOnceTheOtherSixModesMakeThemWait) {
  const DWORD accesses[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  const DWORD shares[] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};
  int mode = 0;
  for (DWORD access : accesses) {
    for (DWORD share : shares) {
      SCOPED_TRACE("access " + std::to_string(access >> 28) + ", share " + std::to_string(share));
      const std::string path = folder + "\\mode" + std::to_string(++mode) + kRecordingSuffix;
      writes.clear();
      record(path, "50001", "A", "one");
      HANDLE holder = CreateFileW(gbkToWide(path).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(holder, INVALID_HANDLE_VALUE);
      record(path, "50001", "B", "one again");  // a whole-file replacement
      record(path, "50002", "A", "two");        // an append
      const bool landsAtOnce = share == (FILE_SHARE_READ | FILE_SHARE_WRITE);
      EXPECT_EQ(pendingLineCount(path), landsAtOnce ? 0 : 2);
      if (landsAtOnce) {
        EXPECT_EQ(sharedBytes(path), expected()) << "while held";
      }
      retryPendingWrites();  // a tick while it still holds the file
      EXPECT_EQ(pendingLineCount(path), landsAtOnce ? 0 : 2);
      CloseHandle(holder);
      retryPendingWrites();
      EXPECT_EQ(pendingLineCount(path), 0);
      EXPECT_EQ(sharedBytes(path), expected());
    }
  }
  // No copy or journal is left beside the files.
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(gbkToWide(folder + "\\~*").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << wideToGbk(found.cFileName);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

// Lines wait for "run"; the player types "RUN" (the same file to Windows) and
// records on after the file is free: the new lines join the same queue, so
// the file ends as the writes made in order, not with the old waiting values
// over the newer ones.
TEST_F(RecordingOnAPlayersPC, TheBaseNameTypedInOtherCapitalsNamesTheSameQueueAndTheWritesLandInOrder) {
  const std::string lower = folder + "\\run" + kRecordingSuffix;
  const std::string upper = folder + "\\RUN" + kRecordingSuffix;
  record(lower, "50001", "A", "one");
  HANDLE holder = CreateFileW(gbkToWide(lower).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  record(lower, "50002", "B", "two\r\nline");  // a text with a line break, waiting
  EXPECT_EQ(pendingLineCount(upper), 1);
  CloseHandle(holder);
  record(upper, "50002", "B", "two, corrected");
  record(upper, "50003", "C", "three");
  record(upper, "50002", "", "");  // blanked
  EXPECT_EQ(pendingLineCount(lower), 2);
  retryPendingWrites();
  EXPECT_EQ(pendingLineCountOfAllFiles(), 0);
  EXPECT_EQ(sharedBytes(lower), expected());
}

// A recording of 10,000 sections that a log viewer keeps open all evening,
// sharing reading and writing but not deleting: a line recorded again with
// another speaker and a new line land while it holds the file, and the tool
// writes two files' worth for them over many ticks (the new copy, then the
// same bytes into the file in place), not a copy a tick.
TEST_F(RecordingOnAPlayersPC, AViewerHoldingALargeRecordingGetsTheLinesWhileItHoldsItForAFileOrTwoOfWritesNotACopyATick) {
  const std::string path = folder + "\\large" + kRecordingSuffix;
  std::string before;
  for (int i = 0; i < 10000; ++i) {
    before += "[" + std::to_string(50001 + i) + "]\r\ns=name " + std::to_string(i % 40) +
              "\r\nc=a line of a typical length " + std::to_string(i) + "\r\n";
  }
  HANDLE file = CreateFileW(gbkToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(file, before.data(), static_cast<DWORD>(before.size()), &put, nullptr));
  CloseHandle(file);
  record(path, "60001", "A", "the tool has written here before");

  HANDLE viewer = CreateFileW(gbkToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  const std::string self = ownProcessFolder();
  ASSERT_FALSE(self.empty()) << "no Linux process of this program in /proc";
  const unsigned long long start = bytesWritten(self);
  record(path, "55000", "another speaker", "a line of a typical length 4999");
  record(path, "60002", "A", "a new line");
  for (int tick = 0; tick < 40; ++tick) retryPendingWrites();
  const unsigned long long written = bytesWritten(self) - start;
  EXPECT_EQ(pendingLineCount(path), 0);
  EXPECT_EQ(sharedBytes(path), expected(before)) << "while the viewer holds it";
  CloseHandle(viewer);
  const double files = static_cast<double>(written) / static_cast<double>(before.size());
  std::printf("viewer: %llu bytes written for a %zu-byte file (%.2f files' worth) over 40 ticks\n", written,
              before.size(), files);
  EXPECT_GT(files, 0.9);
  EXPECT_LT(files, 3.0);
}

// A replacement (a line recorded again) keeps what Windows keeps on the file
// (its hidden attribute, its creation time), also for a recording whose path
// is 256 to 259 characters long, beyond the plain path limit of the copy's
// folder operations.
TEST_F(RecordingOnAPlayersPC, AReplacementKeepsTheHiddenAttributeAndCreationTimeAlsoOnAPathNearTheLimit) {
  // A folder of 240 characters, then file names that make 256 to 259.
  std::string deep = folder + "\\";
  while (deep.size() < 239) deep += 'd';
  ASSERT_TRUE(CreateDirectoryW(gbkToWide(deep).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  for (size_t length : {static_cast<size_t>(60), static_cast<size_t>(256), static_cast<size_t>(259)}) {
    const std::string base = length == 60 ? folder + "\\attributes" : deep + "\\";
    std::string path = base;
    while (path.size() + std::string(kRecordingSuffix).size() < length) path += 'r';
    path += kRecordingSuffix;
    SCOPED_TRACE("path of " + std::to_string(path.size()) + " characters");
    writes.clear();
    record(path, "50001", "A", "one");
    ASSERT_EQ(sharedBytes(path), expected());
    const std::wstring wide = longPath(path);
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN));
    FILETIME created{0x12345600, 0x01D00000};  // a day in 2014
    HANDLE file = CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(file, &created, nullptr, nullptr));
    CloseHandle(file);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data));
    // Wine keeps no creation time of its own on a Linux file system (it shows
    // the change time), so there it cannot be checked.
    const bool keepsCreationTime = CompareFileTime(&data.ftCreationTime, &created) == 0;
    if (!keepsCreationTime && length == 60) std::printf("the creation time cannot be set here: not checked\n");

    record(path, "50001", "B", "one again");
    record(path, "50002", "A", "two");
    EXPECT_EQ(pendingLineCount(path), 0);
    EXPECT_EQ(sharedBytes(path), expected());
    ASSERT_TRUE(GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data));
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
    if (keepsCreationTime) {
      EXPECT_EQ(CompareFileTime(&data.ftCreationTime, &created), 0);
    }
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide.c_str());
  }
  RemoveDirectoryW(gbkToWide(deep).c_str());
}

}  // namespace
