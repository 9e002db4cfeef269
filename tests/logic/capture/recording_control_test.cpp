// Starting and stopping a recording with 按钮1, and 按钮2 blanking the line
// recorded last.
#include "capture/recording_control.h"

#include "capture/capture_handlers.h"
#include "capture_fixture.h"

namespace {

using namespace capture_fixture;

// Helpers that read back the fake controls: the caption of 按钮1, the period of 时钟1 (0 when stopped)
// and the read-out.
std::string caption() { return fakeControls().texts[ControlId::按钮1]; }
int32_t captureTimer() { return fakeControls().timerPeriods[ControlId::时钟1]; }
std::string readOut() { return fakeControls().texts[ControlId::编辑框2]; }

bool heldWorkerStarted = false;
// Stands in for the scan-thread starter: it only records that a scan worker was asked for and
// reports success, running nothing.
bool holdWorker(WorkerThread&, void (*)(void*), void*) { return heldWorkerStarted = true; }

class RecordingControlTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    // Reset per test because the flag is a namespace-level global.
    heldWorkerStarted = false;
    fakeControls().texts[ControlId::编辑框1] = "run";
  }
  // A tick with line `lineNumber` spoken by slot 1 on screen.
  void tickShowing(float lineNumber) {
    showLine({0, lineNumber, 1.0f});
    trackerTick();
  }
};

TEST_F(RecordingControlTest, StartPreparesEverythingTheTickNeeds) {
  // Set to a real line so the test can show that starting resets it to -1.
  sharedState().lastLineId = 50003;
  onStartButtonClicked();
  SharedState& state = sharedState();
  EXPECT_EQ(caption(), kStopRecording);
  EXPECT_EQ(captureTimer(), 50);
  EXPECT_EQ(state.lastLineId, -1);
  EXPECT_EQ(state.sceneWatchValue, 1);
  EXPECT_EQ(loadRelaxed(state.rosterCountSeen), 2);
  // Slot 2 maps to name 12 from the fixture's characters.
  EXPECT_EQ(loadRelaxed(state.speakerMap[2]), 12);  // rebuilt before the first tick
  EXPECT_EQ(state.recordingIniPath, kRunDirectory + "\\run" + kRecordingSuffix);
  ASSERT_NE(fakeOpenTable("a"), nullptr);
  EXPECT_EQ(fakeOpenTable("a")->path, lineTablePath());
  EXPECT_EQ(fakeOpenTable("b")->path, nameTablePath());
  EXPECT_EQ(readOut(), "");  // both tables opened: nothing to say

  // The first tick records the line on screen and repeats no scan.
  setScanThreadStarter(holdWorker);
  tickShowing(50002.0f);
  EXPECT_FALSE(heldWorkerStarted);
  // Index 1 is the text key of the first recorded line, written after its speaker key.
  EXPECT_EQ(fakeRecordingFile().writes.at(1).value, "line two");

  fakeControls().texts[ControlId::编辑框1] = "other";  // a running recording keeps its file
  tickShowing(50003.0f);
  EXPECT_EQ(fakeRecordingFile().writes.back().path, kRunDirectory + "\\run" + kRecordingSuffix);
}

TEST_F(RecordingControlTest, BaseNameDefaultOrEmptyNamesTheFile) {
  const std::string names[] = {kBaseNameDefault, ""};
  for (const std::string& name : names) {
    // SetUp is called again so each name starts from a fresh fixture.
    SetUp();
    fakeControls().texts[ControlId::编辑框1] = name;
    onStartButtonClicked();
    EXPECT_EQ(sharedState().recordingIniPath, kRunDirectory + "\\" + name + kRecordingSuffix);
  }
}

TEST_F(RecordingControlTest, StopWithButtonOneClosesTheTablesAndTheNextStartBeginsAfresh) {
  onStartButtonClicked();
  tickShowing(50003.0f);
  onStartButtonClicked();
  EXPECT_EQ(caption(), kStartRecording);
  EXPECT_EQ(captureTimer(), 0);
  // Stopping with 按钮1 closes every lookup table.
  EXPECT_TRUE(fakeLookup().open.empty());

  onStartButtonClicked();
  // Reopened tables start again at record 1.
  EXPECT_EQ(fakeOpenTable("a")->currentRecord, 1);
  tickShowing(50003.0f);  // the same line again: recorded again
  // Two writes per line: a restart resets the last line to -1, so the same line is new again.
  EXPECT_EQ(fakeRecordingFile().writes.size(), 4u);
}

TEST_F(RecordingControlTest, ButtonTwoBlanksTheLastLineAndKeepsTheTablesOpen) {
  // When not recording, 按钮2 writes nothing and leaves the caption unchanged.
  onDiscardButtonClicked();  // not recording: nothing at all
  EXPECT_TRUE(fakeRecordingFile().writes.empty());
  EXPECT_EQ(caption(), kStartRecording);

  onStartButtonClicked();
  tickShowing(50001.0f);
  tickShowing(50003.0f);
  onDiscardButtonClicked();
  const std::string path = sharedState().recordingIniPath;
  EXPECT_EQ(std::vector<FakeIniWrite>(fakeRecordingFile().writes.begin() + 4, fakeRecordingFile().writes.end()),
            (std::vector<FakeIniWrite>{{"50003", "s", "", path}, {"50003", "c", "", path}}));
  EXPECT_EQ(readOut(), "");
  EXPECT_EQ(caption(), kStartRecording);
  EXPECT_EQ(captureTimer(), 0);
  // The last line is kept, unlike a stop with 按钮1 followed by a new start.
  EXPECT_EQ(sharedState().lastLineId, 50003);

  // Started again: the tables opened before stay in use where they stood,
  // and being open already is nothing to tell the player.
  EXPECT_EQ(fakeOpenTable("a")->currentRecord, 4);
  onStartButtonClicked();
  EXPECT_EQ(fakeLookup().open.size(), 2u);
  EXPECT_EQ(readOut(), "");
  EXPECT_EQ(fakeOpenTable("a")->currentRecord, 4);
  tickShowing(50003.0f);
  // The last lookup reads record 2 of the name table, Ana for name 11, so the reopened tables are
  // used as they stood.
  EXPECT_EQ(fakeLookup().log.back(), "read b 2");
  EXPECT_EQ(fakeRecordingFile().writes.back(), (FakeIniWrite{"50003", "c", "line three", path}));
}

TEST_F(RecordingControlTest, ButtonTwoBeforeAnyLineBlanksSectionMinusOne) {
  onStartButtonClicked();
  showLine({0, 50000.0f, 1.0f});
  trackerTick();
  onDiscardButtonClicked();
  const std::string path = sharedState().recordingIniPath;
  EXPECT_EQ(fakeRecordingFile().writes,
            (std::vector<FakeIniWrite>{{"-1", "s", "", path}, {"-1", "c", "", path}}));
}

TEST_F(RecordingControlTest, ATableThatDidNotOpenIsNamedAndItsTextsStayEmpty) {
  // Each notice names the table's file after the open-failure text; two failures take one line
  // each, joined by CRLF.
  const std::string lineTable = std::string(kTableOpenFailed) + kLineTableFile;
  const std::string nameTable = std::string(kTableOpenFailed) + kNameTableFile;
  const struct {
    bool lineTableOpens;
    // Negative codes are open refusals: -12 and -13 both read as in use, and a code without its
    // own text, as -21, is shown in parentheses.
    int32_t nameTableCode;  // 0: opens
    std::string notice;
    std::string speaker, text;
  } cases[] = {
      {false, 0, lineTable + kTableMissing, "Ana", ""},
      {true, -3, nameTable + kTableMissing, "", "line one"},
      {false, -3, lineTable + kTableMissing + "\r\n" + nameTable + kTableMissing, "", ""},
      {true, -6, nameTable + kTableNotWritable, "", "line one"},
      {true, -12, nameTable + kTableInUse, "", "line one"},
      {true, -13, nameTable + kTableInUse, "", "line one"},
      {true, -22, nameTable + kTableDamaged, "", "line one"},
      {true, -35, nameTable + kTableSideFileBad, "", "line one"},
      {true, -78, nameTable + kTableProtected, "", "line one"},
      {true, -21, nameTable + kTableErrorCode + "-21" + kClosingParenthesis, "", "line one"},
  };
  for (const auto& c : cases) {
    SetUp();
    if (!c.lineTableOpens) fakeLookup().files.erase(lineTablePath());
    if (c.nameTableCode != 0) fakeLookup().openRefusals[nameTablePath()] = c.nameTableCode;
    // Text left in the read-out, so each case shows that start replaces it with the notice or,
    // when there is nothing to tell, with an empty read-out.
    fakeControls().texts[ControlId::编辑框2] = "earlier line";
    onStartButtonClicked();
    EXPECT_EQ(readOut(), c.notice) << c.notice;
    EXPECT_EQ(caption(), kStopRecording);  // recording starts all the same

    tickShowing(50001.0f);
    const std::string path = sharedState().recordingIniPath;
    // A table that did not open leaves its value empty: the text for the line table, the speaker
    // for the name table.
    EXPECT_EQ(fakeRecordingFile().writes, (std::vector<FakeIniWrite>{{"50001", "s", c.speaker, path},
                                                                     {"50001", "c", c.text, path}}))
        << c.notice;
    EXPECT_EQ(readOut(), c.speaker + kSpeakerSeparator + c.text);  // the line replaces the notice
  }
}

TEST_F(RecordingControlTest, StartsWithoutGameOrTablesAndRecordsNothing) {
  // A pid of 0 stands for no running game; with no table files either, start still switches to
  // recording.
  fakeGameMemory().pid = 0;
  fakeLookup().files.clear();
  onStartButtonClicked();
  EXPECT_EQ(caption(), kStopRecording);
  // With no game the scene value stays -1 instead of the 1 a scan sets.
  EXPECT_EQ(sharedState().sceneWatchValue, -1);
  trackerTick();
  EXPECT_TRUE(fakeRecordingFile().writes.empty());
}

}  // namespace
