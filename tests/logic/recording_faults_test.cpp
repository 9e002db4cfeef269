// The recording file when the system refuses a file call: a short evening of
// recording is played with every call it makes failed in turn, once and then
// from there on. After every step the file must be what it was before the
// step or what one or more of the step's writes make of it, in their order:
// never torn, emptied or half replaced. Every line not yet in the file with
// its newest texts must be counted by the read-out's notice, and once the
// system takes calls again the waiting lines and the ones that follow are
// written, byte for byte. Also built into the Windows tests, where the same
// evening runs over the Windows file layer and the real window.
#include <gtest/gtest.h>

#include <filesystem>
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
  const char* section;
  const char* speaker;
  const char* text;
};

// New lines (appended), a line recorded again with other texts (the file is
// replaced), a withdrawn line, and a line whose text would not read back as
// written (trailing blanks), so the writer's every path is failed somewhere.
const std::vector<Line> kEvening = {
    {"50001", "\xC9\xF2\xC7\xE0", "\xB5\xDA\xD2\xBB\xBE\xE4"},  // 沈青 第一句
    {"50002", "\xC2\xBD\xC3\xF9", "second line"},               // 陆鸣
    {"50003", "", "no speaker"},
    {"50001", "\xC1\xF8\xD0\xF5", "first line, another speaker"},  // 柳絮
    {"50004", "\xC9\xF2\xC7\xE0", "trailing blanks  "},
    {"50004", "", ""},  // withdrawn
    {"50005", "\xC2\xBD\xC3\xF9", "fifth line"},
};
// Played once the system takes calls again.
const std::vector<Line> kAfterwards = {
    {"50006", "\xC1\xF8\xD0\xF5", "sixth line"},
    {"50002", "\xC9\xF2\xC7\xE0", "second line again"},
};

using KeyWrite = RecordingWrite;

// What the system's writer makes of `before` after the first `count` writes.
std::string withWrites(const std::string& before, const std::vector<KeyWrite>& writes, size_t count) {
  return iniTextAfterWrites(before, IniEncoding::Gbk,
                            std::vector<KeyWrite>(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(count)));
}

// The writes waiting for `path`, from the queues themselves.
std::vector<KeyWrite> waitingWrites(const std::string& path) {
  for (const PendingRecordingFile& file : sharedState().pendingWrites) {
    if (file.identity == recordingFileKey(path)) return file.writes;
  }
  return {};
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
    path_ = (std::filesystem::path(dir_) / "evening-rec.ini").string();
  }
  void TearDown() override {
    disarmFileFaults();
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

  bool fileExists() const { return std::filesystem::exists(path_); }

  // The file after a step that tried `writes` in order, from `before`.
  void expectWholeStep(const std::string& before, bool existedBefore, const std::vector<KeyWrite>& writes) {
    const bool exists = fileExists();
    const std::string now = exists ? readFileBytes(path_) : std::string();
    if (!exists) {
      EXPECT_FALSE(existedBefore) << "the recording file vanished";
      return;
    }
    // A new file that could not be filled, and then not even removed (every
    // call failing from then on), is left empty: a recording without lines.
    if (!existedBefore && now.empty()) return;
    if (existedBefore && now == before) return;
    for (size_t count = 1; count <= writes.size(); ++count) {
      if (now == withWrites(before, writes, count)) return;
    }
    ADD_FAILURE() << "torn recording file:\n" << now;
  }

  // Plays one line as a capture tick does: the waiting writes first, then the
  // line's two keys, then the read-out.
  void play(const Line& line) {
    std::string before = readFileBytes(path_);
    bool existed = fileExists();
    const std::vector<KeyWrite> waiting = waitingWrites(path_);
    retryPendingWrites();
    expectWholeStep(before, existed, waiting);

    before = readFileBytes(path_);
    existed = fileExists();
    const bool mustWait = pendingLineCount(path_) > 0;
    writeRecordingLine(path_, line.section, line.speaker, line.text);
    if (mustWait) {
      EXPECT_EQ(readFileBytes(path_), before) << "a line overtook the lines waiting before it";
    } else {
      expectWholeStep(before, existed, {{line.section, "s", line.speaker}, {line.section, "c", line.text}});
    }
    played_.push_back({line.section, "s", line.speaker});
    played_.push_back({line.section, "c", line.text});

    const std::string shown = std::string(line.speaker) + "\xA3\xBA" + line.text;
    showReadOut(shown);
    expectEveryLineWrittenOrCounted(shown);
  }

  // A line the file does not hold with its newest texts must be one the
  // read-out's notice counts.
  void expectEveryLineWrittenOrCounted(const std::string& shown) {
    IniDocument file;
    parseIni(readFileBytes(path_), IniEncoding::Gbk, file);
    IniDocument wanted;
    parseIni(withWrites("", played_, played_.size()), IniEncoding::Gbk, wanted);
    int32_t unwritten = 0;
    for (const IniSection& section : wanted.sections) {
      if (section.name.empty()) continue;
      const size_t inFile = findIniSection(file, section.name);  // 0: none
      bool same = inFile != 0;
      for (const IniKey& key : section.keys) {
        const IniKey* held = same ? findIniKey(file, file.sections[inFile], key.name) : nullptr;
        same = same && held != nullptr && held->value == key.value;
      }
      if (!same) ++unwritten;
    }
    const int32_t waiting = pendingLineCount(path_);
    EXPECT_GE(waiting, unwritten) << "a line is neither in the file nor counted as waiting";
    const std::string readOut = readEditText(ControlId::编辑框2);
    if (waiting == 0) {
      EXPECT_EQ(readOut, shown);
    } else {
      const std::string notice = std::string(kOpeningParenthesis) + std::to_string(waiting) + kPendingLines;
      EXPECT_EQ(readOut.substr(0, shown.size() + 2 + notice.size()), shown + "\r\n" + notice);
    }
  }

  void playEvening(int failAt, FaultMode mode) {
    played_.clear();
    sharedState().recordingIniPath = path_;  // the file the read-out's notice is about
    armFileFaults(failAt, mode);
    for (const Line& line : kEvening) play(line);
    disarmFileFaults();
    for (const Line& line : kAfterwards) play(line);
    retryPendingWrites();
  }

  std::string dir_, path_;
  std::vector<KeyWrite> played_;
};

TEST_F(RecordingFaults, EveryFailedCallLeavesAWholeFileAndTheLinesAreWrittenOnceItPasses) {
  playEvening(0, FaultMode::Once);
  const int calls = fileCallsMade();
  ASSERT_GT(calls, 10);
  const std::string clean = readFileBytes(path_);
  ASSERT_EQ(clean, withWrites("", played_, played_.size()));

  int failedInAll = 0;
  for (FaultMode mode : {FaultMode::Once, FaultMode::FromThenOn}) {
    for (int failAt = 1; failAt <= calls; ++failAt) {
      SCOPED_TRACE(std::string(mode == FaultMode::Once ? "once" : "from then on") + ", call " +
                   std::to_string(failAt));
      resetSharedState();
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
      std::filesystem::create_directories(dir_);
      playEvening(failAt, mode);
      failedInAll += fileCallsFailed();
      EXPECT_EQ(pendingLineCount(path_), 0);
      EXPECT_EQ(readFileBytes(path_), clean) << "first failed call: " << firstFailedFileCall();
      size_t files = 0;
      for (const auto& entry : std::filesystem::directory_iterator(dir_)) files += entry.is_regular_file() ? 1 : 0;
      EXPECT_EQ(files, 1u) << "a temporary file was left beside the recording";
      if (HasFailure()) return;
    }
  }
  RecordProperty("calls", calls);
  RecordProperty("failedCalls", failedInAll);
}

}  // namespace
