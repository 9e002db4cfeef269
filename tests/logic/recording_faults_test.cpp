// The recording files when the system refuses a file call: a short evening of
// recording into two files is played with every call it makes failed in turn,
// once and then from there on, with each error the layer tells apart (a
// failed write having written half its bytes, every read cut short). After
// every step each file must be what it was before the step or what the first
// writes of its queue make of it, in their order: never torn, emptied or half
// replaced. The read-out's notice must count exactly the lines whose writes
// are not in the file yet and name the refusal; no copy may be left beside a
// file that has nothing waiting; and once the system takes calls again the
// waiting lines and the ones that follow are written, byte for byte. Also
// built into the Windows tests, where the same evening runs over the Windows
// file layer and the real window.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "app/texts.h"
#include "recording/pending_writes.h"
#include "recording/recording_file.h"
#include "recording/recording_format.h"
#include "recording/recording_writer.h"
#include "fakes/file_faults.h"
#include "fakes/scratch_files.h"
#include "ui/controls.h"
#ifdef _WIN32
#include <windows.h>

#include "ui/main_window_win.h"
#else
#include "fakes/fakes.h"
#endif

namespace {

struct Line {
  int file;  // 0: the evening's recording, 1: a second one
  const char* section;
  const char* speaker;
  const char* text;
};

// New lines (appended), a line recorded again with other texts (the file is
// replaced), a withdrawn line, a line whose text would not read back as
// written (trailing blanks), and a second file in between, so the writer's
// every path is failed somewhere.
const std::vector<Line> kEvening = {
    {0, "50001", "\xC9\xF2\xC7\xE0", "\xB5\xDA\xD2\xBB\xBE\xE4"},  // 沈青 第一句
    {0, "50002", "\xC2\xBD\xC3\xF9", "second line"},               // 陆鸣
    {1, "50003", "", "no speaker"},
    {0, "50001", "\xC1\xF8\xD0\xF5", "first line, another speaker"},  // 柳絮
    {0, "50004", "\xC9\xF2\xC7\xE0", "trailing blanks  "},
    {1, "50003", "\xC2\xBD\xC3\xF9", "again, in the second file"},
    {0, "50004", "", ""},  // withdrawn
    {0, "50005", "\xC2\xBD\xC3\xF9", "fifth line"},
};
// Played once the system takes calls again.
const std::vector<Line> kAfterwards = {
    {0, "50006", "\xC1\xF8\xD0\xF5", "sixth line"},
    {0, "50002", "\xC9\xF2\xC7\xE0", "second line again"},
    {1, "50007", "", "seventh"},
};

// What the system's writer makes of `before` after the writes, one by one.
std::string withWrites(const std::string& before, const std::vector<RecordingWrite>& writes) {
  return iniTextAfterWrites(before, IniEncoding::Gbk, writes);
}

std::vector<RecordingWrite> firstOf(const std::vector<RecordingWrite>& writes, size_t count) {
  return std::vector<RecordingWrite>(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(count));
}

// The writes waiting for `path`, from its queue.
std::vector<RecordingWrite> waitingWrites(const std::string& path) {
  for (const PendingRecordingFile& file : sharedState().pendingWrites) {
    if (file.identity == recordingFileKey(path)) return file.writes;
  }
  return {};
}

// How the read-out names each error as the reason lines wait.
const char* reasonFor(FaultError error) {
  switch (error) {
    case FaultError::InUse: return kRefusedInUse;
    case FaultError::Denied: return kRefusedNoPermission;
    case FaultError::DiskFull: return kRefusedDiskFull;
    case FaultError::Missing: return kRefusedBadPath;
    default: return kRefusedOther;
  }
}

class RecordingFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSharedState();
#ifdef _WIN32
    ASSERT_TRUE(createMainWindow(GetModuleHandleA(nullptr), false));
#else
    resetFakeControls();
#endif
    dir_ = scratchDirectory();
    paths_[0] = (std::filesystem::path(dir_) / "evening-rec.ini").string();
    paths_[1] = (std::filesystem::path(dir_) / "second-rec.ini").string();
  }
  void TearDown() override {
    disarmFileFaults();
    armShortFileReads(false);
    resetSharedState();
#ifdef _WIN32
    HWND readOut = controlWindow(ControlId::编辑框2);
    if (readOut != nullptr) DestroyWindow(GetParent(readOut));
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
#endif
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string bytesOf(int file) const {
    return std::filesystem::exists(paths_[file]) ? readFileBytes(paths_[file]) : std::string();
  }

  // Each file after a step: what its played writes make of it, all of them or
  // all but those still waiting; the lines those waiting ones touch are
  // exactly what the notice counts.
  void expectFilesAsPlayed(const char* step) {
    SCOPED_TRACE(step);
    for (int file = 0; file < 2; ++file) {
      const std::vector<RecordingWrite> waiting = waitingWrites(paths_[file]);
      const std::vector<RecordingWrite>& played = played_[file];
      ASSERT_LE(waiting.size(), played.size());
      for (size_t i = 0; i < waiting.size(); ++i) {
        ASSERT_EQ(waiting[i], played[played.size() - waiting.size() + i]) << "a waiting write is not the one played";
      }
      const std::string now = bytesOf(file);
      const std::string wanted = withWrites("", firstOf(played, played.size() - waiting.size()));
      // While every call fails from then on, an append that failed half way
      // cannot be cut back, nor one that wrote all but could not be seen to:
      // part or all of the first waiting line may stand at the end, to be cut
      // off or taken as it is once the calls pass.
      bool partOfAnAppend = false;
      for (size_t count = 1; failingFromThenOn_ && count <= waiting.size() && !partOfAnAppend; ++count) {
        const std::string appended = withWrites(wanted, firstOf(waiting, count));
        partOfAnAppend = now.size() > wanted.size() && now.size() <= appended.size() &&
                         appended.compare(0, now.size(), now) == 0 && now.compare(0, wanted.size(), wanted) == 0;
      }
      if (!partOfAnAppend) {
        EXPECT_EQ(now, wanted) << "file " << file << ": torn, or a line neither written nor waiting; failed: "
                               << firstFailedFileCall();
      }
      std::set<std::string> lines;
      for (const RecordingWrite& write : waiting) lines.insert(write.section);
      EXPECT_EQ(pendingLineCount(paths_[file]), static_cast<int32_t>(lines.size()));
      if (waiting.empty()) expectNothingBeside();
    }
  }

  // No copy or journal beside the files while nothing waits for them.
  void expectNothingBeside() {
    if (!sharedState().pendingWrites.empty()) return;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      EXPECT_EQ(entry.path().extension(), ".ini") << "left beside the recordings: " << entry.path();
    }
  }

  // Plays one line as a capture tick does: the waiting writes first, then the
  // line's two keys, then the read-out.
  void play(const Line& line, bool faultsArmed) {
    SharedState& state = sharedState();
    state.recordingIniPath = paths_[line.file];  // the file the read-out's notice is about
    retryPendingWrites();
    expectFilesAsPlayed("the waiting writes tried again");
    const int failedBefore = fileCallsFailed();
    writeRecordingLine(paths_[line.file], line.section, line.speaker, line.text);
    played_[line.file].push_back({line.section, "s", line.speaker});
    played_[line.file].push_back({line.section, "c", line.text});
    expectFilesAsPlayed("the line written");

    const std::string shown = std::string(line.speaker) + "\xA3\xBA" + line.text;
    showReadOut(shown);
    const int32_t waiting = pendingLineCount(paths_[line.file]);
    const std::string readOut = readEditText(ControlId::编辑框2);
    if (waiting == 0) {
      EXPECT_EQ(readOut, shown);
      return;
    }
    std::string notice = std::string(kOpeningParenthesis) + std::to_string(waiting) + kPendingLines;
    // The reason is the refusal met just now; a write the layer takes for a
    // failure of its own (a half write, a vanished file) may say otherwise.
    if (faultsArmed && fileCallsFailed() > failedBefore && error_ != FaultError::Io &&
        error_ != FaultError::Missing) {
      notice += std::string(reasonFor(error_)) + kClosingParenthesis;
    }
    EXPECT_EQ(readOut.substr(0, shown.size() + 2 + notice.size()), shown + "\r\n" + notice);
  }

  void playEvening(int failAt, FaultMode mode, FaultError error) {
    played_[0].clear();
    played_[1].clear();
    error_ = error;
    armShortFileReads(true);
    armFileFaults(failAt, mode, error);
    failingFromThenOn_ = mode == FaultMode::FromThenOn;
    for (const Line& line : kEvening) play(line, true);
    disarmFileFaults();
    failingFromThenOn_ = false;
    for (const Line& line : kAfterwards) play(line, false);
    retryPendingWrites();
    armShortFileReads(false);
  }

  std::string dir_;
  std::string paths_[2];
  std::vector<RecordingWrite> played_[2];
  FaultError error_ = FaultError::Io;
  bool failingFromThenOn_ = false;
};

TEST_F(RecordingFaults, EveryFailedCallLeavesWholeFilesAndTheLinesAreWrittenOnceItPasses) {
#ifdef _WIN32
  // The file layer passes wide paths whatever the code page is and the same
  // calls at both widths: under Wine, where an evening costs far more, the
  // cases run in the 32-bit group of code page 936 alone.
  if (GetACP() != 936 || sizeof(void*) != 4) GTEST_SKIP() << "run by the 32-bit build under code page 936";
#endif
  playEvening(0, FaultMode::Once, FaultError::Io);
  const int calls = fileCallsMade();
  ASSERT_GT(calls, 10);
  const std::string clean[2] = {bytesOf(0), bytesOf(1)};
  ASSERT_EQ(clean[0], withWrites("", played_[0]));
  ASSERT_EQ(clean[1], withWrites("", played_[1]));

  // Under Wine: the two errors that take the most different paths (a refusal
  // waited out and waiting, and a failure).
#ifdef _WIN32
  const FaultError errors[] = {FaultError::Io, FaultError::InUse};
#else
  const FaultError errors[] = {FaultError::Io, FaultError::InUse, FaultError::Denied, FaultError::DiskFull,
                               FaultError::Missing};
#endif
  int failedInAll = 0;
  for (FaultError error : errors) {
    for (FaultMode mode : {FaultMode::Once, FaultMode::FromThenOn}) {
      // Failing from then on, the errors the layer only names take the path
      // of the first two; under Wine each call fails once (what follows a
      // failure from then on is the queue's, the same at both systems).
#ifdef _WIN32
      if (mode == FaultMode::FromThenOn) continue;
#else
      if (mode == FaultMode::FromThenOn && error != FaultError::Io && error != FaultError::InUse) continue;
#endif
      for (int failAt = 1; failAt <= calls; ++failAt) {
        SCOPED_TRACE(std::string(mode == FaultMode::Once ? "once" : "from then on") + ", call " +
                     std::to_string(failAt) + ", error " + std::to_string(static_cast<int>(error)));
        resetSharedState();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        std::filesystem::create_directories(dir_);
        playEvening(failAt, mode, error);
        failedInAll += fileCallsFailed();
        EXPECT_TRUE(sharedState().pendingWrites.empty());
        EXPECT_EQ(bytesOf(0), clean[0]) << "first failed call: " << firstFailedFileCall();
        EXPECT_EQ(bytesOf(1), clean[1]) << "first failed call: " << firstFailedFileCall();
        expectNothingBeside();
        if (HasFailure()) return;
      }
    }
  }
  RecordProperty("calls", calls);
  RecordProperty("failedCalls", failedInAll);
}

}  // namespace
