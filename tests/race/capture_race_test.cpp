// The speaker map is the one thing two threads share: the scan worker rebuilds
// it while capture ticks on the window thread resolve lines through it. Built
// with ThreadSanitizer by the tsan preset (and with the other sanitizers by the
// native one): a long run of ticks starts workers on scene changes, supersedes
// running ones by restarting the recording, and lets others end on their own,
// with the real lookup tables beside the tool. The sanitizer must stay quiet.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "app/shared_state.h"
#include "app/startup.h"
#include "app/texts.h"
#include "capture/capture_handlers.h"
#include "capture/recording_control.h"
#include "capture/speaker_scan.h"
#include "fakes/fakes.h"
#include "fakes/scratch_files.h"
#include "fakes/scripted_game.h"
#include "tabletool/table_image.h"

namespace {

using namespace scripted_game;

constexpr int32_t kPid = 4242;
constexpr uint32_t kRosterPointers = 0x10000;
constexpr uint32_t rosterEntry(int32_t i) { return 0x40000 + 0x10 * static_cast<uint32_t>(i); }

// Enough characters that a scan is still running when the next tick comes.
constexpr int32_t kCharacters = 1000;
constexpr int32_t nameNumberOfSlot(int32_t slot) { return 100 + slot % 4; }

// A table of int keys and 16-byte texts.
std::string tableOf(const std::vector<std::pair<int32_t, std::string>>& rows) {
  TableImage image;
  image.recordSize = 24;
  image.columns = {imageColumn("number", kTypeInt, 4), imageColumn("text", kTypeText, 8, 16)};
  for (const auto& row : rows) {
    image.records += recordWith(24, 8, row.second.data(), row.second.size(), recordWith(24, 4, &row.first, 4));
    ++image.recordCount;
  }
  return tableImageBytes(image);
}

class CaptureRaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setScanThreadStarter(nullptr);
    resetSharedState();
    resetFakeGameMemory();
    resetFakeControls();
    resetFakeRecordingFile();
    dir_ = scratchDirectory();
    // The tool joins the run directory and a file name with a backslash; here
    // that makes file names with a backslash in them, which Linux allows.
    const std::string runDirectory = dir_ + "/run";
    setRunDirectory(runDirectory);
    std::vector<std::pair<int32_t, std::string>> lines = {{1, "line of record 1"}};
    for (int32_t number = 50001; number <= 50020; ++number) lines.push_back({number, "line " + std::to_string(number)});
    writeFileBytes(runDirectory + "\\" + kLineTableFile, tableOf(lines));
    writeFileBytes(runDirectory + "\\" + kNameTableFile,
                   tableOf({{1, "narrator"}, {100, "Ana"}, {101, "Bo"}, {102, "Cy"}, {103, "Di"}}));

    placeScriptedGame(kPid, kRosterPointers);
    pokeInt32(kRosterCount, kCharacters);
    for (int32_t i = 1; i <= kCharacters; ++i) {
      pokeInt32(kRosterPointers + 4 * static_cast<uint32_t>(i - 1), static_cast<int32_t>(rosterEntry(i)));
      pokeInt32(rosterEntry(i) + kEntryOffset, nameNumberOfSlot(i));
      pokeInt32(rosterEntry(i) + kEntryOffset + 4, i);
    }
  }
  void TearDown() override {
    resetSharedState();  // waits for a worker still running
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string dir_;
};

void showLine(int32_t number, int32_t slot) {
  pokeInt32(kRecord, 0);
  pokeFloat(kRecord + 4, static_cast<float>(number));
  pokeFloat(kRecord + 12, static_cast<float>(slot));
}

TEST_F(CaptureRaceTest, TicksResolveLinesWhileScansAreStartedSupersededAndEnded) {
  startRecording();
  int supersededWhileScanning = 0, endedOnTheirOwn = 0;
  for (int32_t tick = 0; tick < 600; ++tick) {
    showLine(50001 + tick % 20, 1 + (tick * 37) % kCharacters);
    if (tick % 10 == 5) pokeInt32(kSceneWatch, tick);  // this tick's check starts a worker
    if (tick % 45 == 44) {
      // Restarting rebuilds the map on this thread, superseding a worker
      // that may still be scanning.
      if (!workerThreadHasEnded(sharedState().scanThread)) ++supersededWhileScanning;
      onStartButtonClicked();
      onStartButtonClicked();
    }
    if (tick % 90 == 20) {
      // And now and then one is left to finish while the ticks go on.
      while (!workerThreadHasEnded(sharedState().scanThread)) trackerTick();
      ++endedOnTheirOwn;
    }
    trackerTick();
  }
  onStartButtonClicked();
  std::printf("capture race: %d workers superseded while scanning, %d left to end\n", supersededWhileScanning,
              endedOnTheirOwn);

  // Whatever the map held at each moment, every speaker is a name of the
  // table: a map entry being rebuilt reads 0, which gives record 1's name.
  const std::set<std::string> names = {"narrator", "Ana", "Bo", "Cy", "Di"};
  size_t speakers = 0;
  for (const FakeIniWrite& write : fakeRecordingFile().writes) {
    if (write.key != "s") continue;
    ++speakers;
    EXPECT_EQ(names.count(write.value), 1u) << write.section << ": '" << write.value << "'";
  }
  EXPECT_GE(speakers, 600u);
}

}  // namespace
