// A game run as administrator beside a tool that is not: the system refuses to
// open the game for reading. The label says what to do, in red, the game stays
// the attached one, and no line is recorded while it runs so.
#include "attach/attach_monitor.h"
#include "attach/build_table.h"
#include "capture/capture_handlers.h"
#include "capture_fixture.h"

namespace {

using namespace capture_fixture;

const char kGamePath[] = "C:\\Games\\Pal5\\Pal5.exe";

class GameRunAsAdministrator : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    resetFakeSystem();
    // The image name still gives the path of a known build; only reading is
    // refused.
    fakeSystem().processes.push_back({"Pal5.exe", kPid, kGamePath, true});
    fakeSystem().fileSizes[kGamePath] = kBuildTable[0].exeFileSize;
    fakeControls().log.clear();
  }
  void tickShowing(float lineNumber) {
    showLine({0, lineNumber, 1.0f});
    trackerTick();
  }
};

TEST_F(GameRunAsAdministrator, LabelSaysToRunTheToolAsAdministratorAndNothingIsRecorded) {
  // The scripted memory stays readable and holds the lines at the addresses an
  // earlier attach left behind: only the attach keeps them from being recorded.
  attachTick();

  EXPECT_EQ(fakeControls().statusText, kGameNeedsAdmin);
  EXPECT_EQ(fakeControls().statusColour, kUnknownBuildColour);
  EXPECT_EQ(fakeControls().log, (std::vector<std::string>{"colour " + std::to_string(kUnknownBuildColour),
                                                           std::string("status ") + kGameNeedsAdmin, "enable"}));
  EXPECT_EQ(loadRelaxed(sharedState().gamePid), kPid);
  EXPECT_EQ(sharedState().attachedPid, kPid);

  fakeControls().texts[ControlId::编辑框1] = "run";
  onStartButtonClicked();
  for (float line : {50001.0f, 50002.0f, 50003.0f}) {
    tickShowing(line);
    attachTick();
  }
  EXPECT_TRUE(fakeRecordingFile().writes.empty());
  EXPECT_EQ(fakeControls().statusText, kGameNeedsAdmin);  // not attached again, not taken for gone
  EXPECT_EQ(loadRelaxed(sharedState().gamePid), kPid);

  // Once the game ends the label says so in its usual colour.
  fakeSystem().processes.clear();
  attachTick();
  attachTick();
  EXPECT_EQ(fakeControls().statusText, kGameNotRunning);
  EXPECT_EQ(fakeControls().statusColour, kGameGoneColour);
}

}  // namespace
