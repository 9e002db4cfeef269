// Lines the recording file refuses for a while: they wait, in order, and are
// written once the file takes writes again; the read-out says how many wait
// and why; 按钮2, stopping, starting again and closing the window take them
// along.
#include "recording/pending_writes.h"

#include "capture/capture_handlers.h"
#include "capture_fixture.h"

namespace {

using namespace capture_fixture;

std::string readOut() { return fakeControls().texts[ControlId::编辑框2]; }
std::string notice(int lines, const char* why) {
  return std::string(kOpeningParenthesis) + std::to_string(lines) + kPendingLines + why + kClosingParenthesis;
}
std::string shown(const std::string& speaker, const std::string& text) {
  return speaker + kSpeakerSeparator + text;
}

class PendingWritesTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    fakeControls().texts[ControlId::编辑框1] = "run";
    onStartButtonClicked();
    path = sharedState().recordingIniPath;
  }
  // A tick with line `lineNumber` spoken by `slot` on screen.
  void tickShowing(float lineNumber, float slot = 1.0f) {
    showLine({0, lineNumber, slot});
    trackerTick();
  }
  void refuse(RecordingKeyWrite refusal) { fakeRecordingFile().refusal = refusal; }
  void accept() { fakeRecordingFile().refusal = RecordingKeyWrite::Written; }
  FakeIniWrite key(const std::string& section, const std::string& name, const std::string& value) {
    return FakeIniWrite{section, name, value, path};
  }
  std::string path;
};

TEST_F(PendingWritesTest, RefusedLinesWaitInOrderAndAreWrittenOnceTheFileTakesThemAgain) {
  tickShowing(50001);
  refuse(RecordingKeyWrite::InUse);
  tickShowing(50002);
  EXPECT_EQ(readOut(), shown("Ana", "line two") + "\r\n" + notice(1, kRefusedInUse));
  tickShowing(50003);
  tickShowing(50002, 2.0f);  // recorded again while it waits: its newest values
  EXPECT_EQ(readOut(), shown("Bo", "line two") + "\r\n" + notice(2, kRefusedInUse));
  trackerTick();
  // One refused write per tick: the oldest, tried again; nothing overtakes it.
  EXPECT_EQ(fakeRecordingFile().refused, 4);
  EXPECT_EQ(fakeRecordingFile().writes.size(), 2u);

  accept();
  trackerTick();
  // Every write in its order, the line recorded again included: merging its
  // two versions would not always give the same file.
  EXPECT_EQ(fakeRecordingFile().writes,
            (std::vector<FakeIniWrite>{key("50001", "s", "Ana"), key("50001", "c", "line one"),
                                       key("50002", "s", "Ana"), key("50002", "c", "line two"),
                                       key("50003", "s", "Ana"), key("50003", "c", "line three"),
                                       key("50002", "s", "Bo"), key("50002", "c", "line two")}));
  EXPECT_EQ(readOut(), shown("Bo", "line two"));  // the current line alone again
  EXPECT_TRUE(sharedState().pendingWrites.empty());
}

TEST_F(PendingWritesTest, TheNoticeSaysWhyTheFileRefuses) {
  const struct {
    RecordingKeyWrite refusal;
    const char* why;
  } cases[] = {
      {RecordingKeyWrite::InUse, kRefusedInUse},         {RecordingKeyWrite::NoPermission, kRefusedNoPermission},
      {RecordingKeyWrite::BadPath, kRefusedBadPath},     {RecordingKeyWrite::DiskFull, kRefusedDiskFull},
      {RecordingKeyWrite::Utf16File, kRefusedUtf16},     {RecordingKeyWrite::Refused, kRefusedOther},
  };
  for (const auto& c : cases) {
    SetUp();
    refuse(c.refusal);
    tickShowing(50001);
    EXPECT_EQ(readOut(), shown("Ana", "line one") + "\r\n" + notice(1, c.why)) << c.why;
  }
}

TEST_F(PendingWritesTest, ButtonTwoBlanksALineThatStillWaits) {
  refuse(RecordingKeyWrite::InUse);
  tickShowing(50001);
  tickShowing(50002);
  onDiscardButtonClicked();
  EXPECT_EQ(readOut(), notice(2, kRefusedInUse));  // the read-out is cleared but for the notice

  accept();
  onStartButtonClicked();  // into the same file
  tickShowing(50003);
  EXPECT_EQ(fakeRecordingFile().writes,
            (std::vector<FakeIniWrite>{key("50001", "s", "Ana"), key("50001", "c", "line one"),
                                       key("50002", "s", "Ana"), key("50002", "c", "line two"),
                                       key("50002", "s", ""), key("50002", "c", ""),
                                       key("50003", "s", "Ana"), key("50003", "c", "line three")}));
  EXPECT_EQ(readOut(), shown("Ana", "line three"));
}

// After a stop (or 按钮2) with a line still waiting, as when a scanner holds
// the new copy, the ticks go on: they try it again and record nothing new,
// and end once it is written.
TEST_F(PendingWritesTest, AfterAStopTheTicksTryWhatWaitsUntilItIsWrittenAndRecordNothing) {
  tickShowing(50001);
  refuse(RecordingKeyWrite::InUse);
  tickShowing(50002);
  onDiscardButtonClicked();  // blanks 50002, which waits
  EXPECT_EQ(fakeControls().timerPeriods[ControlId::时钟1], 50);
  tickShowing(50003);
  EXPECT_EQ(pendingLineCount(path), 1);
  EXPECT_EQ(fakeControls().timerPeriods[ControlId::时钟1], 50);
  accept();
  tickShowing(50004);
  EXPECT_EQ(fakeRecordingFile().writes,
            (std::vector<FakeIniWrite>{key("50001", "s", "Ana"), key("50001", "c", "line one"),
                                       key("50002", "s", "Ana"), key("50002", "c", "line two"),
                                       key("50002", "s", ""), key("50002", "c", "")}));
  EXPECT_EQ(fakeControls().timerPeriods[ControlId::时钟1], 0);
}

TEST_F(PendingWritesTest, StopTriesOnceMoreAndWhatStillWaitsKeepsItsFile) {
  refuse(RecordingKeyWrite::InUse);
  tickShowing(50001);
  onStartButtonClicked();  // stop: refused once more
  EXPECT_EQ(fakeRecordingFile().refused, 2);
  EXPECT_EQ(readOut(), shown("Ana", "line one") + "\r\n" + notice(1, kRefusedInUse));

  // Another file meanwhile, named as the first in other capitals: the same
  // file, so its line waits behind the first's.
  fakeControls().texts[ControlId::编辑框1] = "RUN";
  onStartButtonClicked();
  tickShowing(50002);
  EXPECT_EQ(pendingLineCount(path), 2);
  EXPECT_EQ(readOut(), shown("Ana", "line two") + "\r\n" + notice(2, kRefusedInUse));
  onStartButtonClicked();

  // A file of its own: its lines are written as soon as the files take writes
  // again, and the waiting ones go to their own file under its first name,
  // in their order.
  accept();
  fakeControls().texts[ControlId::编辑框1] = "other";
  onStartButtonClicked();
  tickShowing(50003);
  const std::string other = sharedState().recordingIniPath;
  EXPECT_EQ(fakeRecordingFile().writes,
            (std::vector<FakeIniWrite>{key("50001", "s", "Ana"), key("50001", "c", "line one"),
                                       key("50002", "s", "Ana"), key("50002", "c", "line two"),
                                       {"50003", "s", "Ana", other}, {"50003", "c", "line three", other}}));
  EXPECT_EQ(readOut(), shown("Ana", "line three"));
  EXPECT_EQ(pendingLineCount(path), 0);
  onStartButtonClicked();
  fakeControls().texts[ControlId::编辑框1] = "run";
  onStartButtonClicked();

  // A stop that finds the file free again writes what waits.
  refuse(RecordingKeyWrite::InUse);
  tickShowing(50001);
  accept();
  onStartButtonClicked();
  EXPECT_EQ(fakeRecordingFile().writes.back(), key("50001", "c", "line one"));
  EXPECT_EQ(readOut(), shown("Ana", "line one"));
}

TEST_F(PendingWritesTest, ClosingTriesOnceMoreThenAsksToTryAgainOrCloseWithoutThem) {
  onWindowClosing();  // nothing waits: nothing asked
  EXPECT_TRUE(fakeControls().questions.empty());

  refuse(RecordingKeyWrite::InUse);
  tickShowing(50001);
  tickShowing(50002);
  accept();
  onWindowClosing();  // the last try succeeds: nothing asked
  EXPECT_TRUE(fakeControls().questions.empty());
  EXPECT_EQ(fakeRecordingFile().writes.size(), 4u);

  // Still refused: the box names the lines, the file and why; 重试 tries again,
  // 取消 closes without them.
  refuse(RecordingKeyWrite::NoPermission);
  tickShowing(50003);
  tickShowing(50001);
  fakeControls().answers = {true};
  const int refusedBefore = fakeRecordingFile().refused;
  onWindowClosing();
  const std::string report = "2" + std::string(kUnwrittenLines) + "\r\n" + path + "\r\n" + kOpeningParenthesis +
                             kRefusedNoPermission + kClosingParenthesis + "\r\n\r\n" + kUnwrittenChoice;
  EXPECT_EQ(fakeControls().questions, (std::vector<std::string>{report, report}));
  EXPECT_EQ(fakeRecordingFile().refused, refusedBefore + 2);
  EXPECT_TRUE(sharedState().pendingWrites.empty());
}

}  // namespace

namespace {

TEST_F(PendingWritesTest, TheSessionWaitsForWaitingLinesAndEndsOnceTheyAreWritten) {
  std::string reason;
  EXPECT_TRUE(onSessionEnding(reason));  // nothing waits

  refuse(RecordingKeyWrite::InUse);
  tickShowing(50001);
  tickShowing(50002);
  EXPECT_FALSE(onSessionEnding(reason));
  EXPECT_EQ(reason, "2" + std::string(kSessionBlockReason));

  accept();  // the player closed what held the file
  onSessionEnd();
  EXPECT_TRUE(sharedState().pendingWrites.empty());
  EXPECT_EQ(fakeRecordingFile().writes.size(), 4u);
  EXPECT_TRUE(onSessionEnding(reason));
}

TEST_F(PendingWritesTest, AFileMendedFromItsCopyIsNamedWhenRecordingStarts) {
  onStartButtonClicked();  // stop
  for (RecordingRecovery recovery : {RecordingRecovery::CopyTakenBack, RecordingRecovery::MendedFromJournal}) {
    fakeRecordingFile().recovery = recovery;
    onStartButtonClicked();
    EXPECT_EQ(readOut(), kRecordingRecovered);
    onStartButtonClicked();
  }
  fakeRecordingFile().recovery = RecordingRecovery::Failed;
  onStartButtonClicked();
  EXPECT_EQ(readOut(), kRecordingNotRecovered);
  tickShowing(50001);
  EXPECT_EQ(readOut(), shown("Ana", "line one"));  // the first line replaces the notice
}

}  // namespace
