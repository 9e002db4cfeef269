// A recording file that refuses writes for a while, with the tool's own writer
// and file layer: the system calls of the layer are replaced (as another
// program holding the file makes them fail), and the clock and pause of the
// layer's retry are simulated, so nothing here waits.
#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "recording/pending_writes.h"
#include "recording/recording_file.h"
#include "fakes/scratch_files.h"
#include "fakes/simulated_clock_posix.h"
#include "platform/file_calls_posix.h"
#include "recording/recording_disk.h"

namespace {

// What the replaced calls do: opens of the files under `prefix` (the file and
// its ".new"), and moves onto them, fail with `error` while `refusals` lasts
// (-1: for good); every pause moves the simulated clock on.
struct Refusing {
  std::string prefix;
  int error = 0;
  int refusals = 0;
  int refused = 0;
};
Refusing theRefusing;

bool refuseNow(const char* path) {
  if (theRefusing.refusals == 0 || strncmp(path, theRefusing.prefix.c_str(), theRefusing.prefix.size()) != 0) {
    return false;
  }
  if (theRefusing.refusals > 0) --theRefusing.refusals;
  ++theRefusing.refused;
  errno = theRefusing.error;
  return true;
}

class RecordingRefusals : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSharedState();
    theRefusing = Refusing();
    PosixFileCalls& calls = posixFileCalls;
    calls.open = [](const char* path, int flags, mode_t mode) {
      return refuseNow(path) ? -1 : ::open(path, flags, mode);
    };
    calls.rename = [](const char* from, const char* to) { return refuseNow(to) ? -1 : ::rename(from, to); };
    simulatePosixClock();
  }
  void TearDown() override {
    restorePosixFileCalls();
    setRecordingWaitAllowance(0);
    resetSharedState();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  }
  std::string file(const std::string& name) { return directory + "/" + name; }
  std::string directory = scratchDirectory();
};

TEST_F(RecordingRefusals, ShortRefusalsAreWaitedOutWithinTheAllowanceOthersAreNamed) {
  const struct {
    const char* what;
    bool fileExists;
    int error;
    int refusals;
    uint32_t allowanceMs;
    RecordingKeyWrite result;
    int pauses;
  } cases[] = {
      {"in use three times: waited out", true, EBUSY, 3, 20, RecordingKeyWrite::Written, 3},
      {"in use four times: the whole allowance", true, EBUSY, 4, 20, RecordingKeyWrite::Written, 4},
      {"in use longer than the allowance", true, EBUSY, 5, 20, RecordingKeyWrite::InUse, 4},
      {"in use without an allowance", true, EBUSY, 1, 0, RecordingKeyWrite::InUse, 0},
      {"access denied on the file: waited out", true, EACCES, 2, 20, RecordingKeyWrite::Written, 2},
      {"access denied on a new file: the folder's rights", false, EACCES, 1, 20,
       RecordingKeyWrite::NoPermission, 0},
      {"disk full", true, ENOSPC, 1, 20, RecordingKeyWrite::DiskFull, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = file("r.ini");
    std::filesystem::remove(path);
    if (c.fileExists) writeFileBytes(path, "[1]\r\ns=A\r\n");
    theRefusing = Refusing{path, c.error, c.refusals};
    simulatedClock() = SimulatedClock();
    setRecordingWaitAllowance(c.allowanceMs);
    EXPECT_EQ(writeRecordingKey("2", "s", "B", path), c.result);
    EXPECT_EQ(simulatedClock().pauses, c.pauses);
    const std::string before = c.fileExists ? "[1]\r\ns=A\r\n" : "";
    EXPECT_EQ(readFileBytes(path), c.result == RecordingKeyWrite::Written ? before + "[2]\r\ns=B\r\n" : before);
  }

  theRefusing = Refusing();
  EXPECT_EQ(writeRecordingKey("1", "s", "A", file("missing/r.ini")), RecordingKeyWrite::BadPath);
  writeFileBytes(file("read-only.ini"), "");
  std::filesystem::permissions(file("read-only.ini"), std::filesystem::perms::owner_read);
  if (access(file("read-only.ini").c_str(), W_OK) != 0) {  // not when the tests run as root
    EXPECT_EQ(writeRecordingKey("1", "s", "A", file("read-only.ini")), RecordingKeyWrite::NoPermission);
  }
  writeFileBytes(file("utf16.ini"), std::string("\xFF\xFE[\0" "1\0]\0", 8));
  EXPECT_EQ(writeRecordingKey("1", "s", "A", file("utf16.ini")), RecordingKeyWrite::Utf16File);
}

// A recording as the capture makes it: every tick first tries the writes that
// wait, then writes its new line, if any; 按钮2 blanks the last line; a stop
// tries once more; another file is recorded in between; closing tries once
// more. From step `refuseFrom` to step `refuseTo` (counted from 0) the first
// file refuses every open and every move onto it with `error`. The number of
// calls refused.
int recordScene(const std::string& run, const std::string& other, int refuseFrom, int refuseTo, int error) {
  theRefusing = Refusing{run, error};
  struct Step {
    const std::string* path;  // the file being recorded
    const char* section;      // the line the tick records; nullptr: none
    const char* speaker;
    const char* text;
    bool blank = false;       // 按钮2 after the tick
  };
  const Step steps[] = {
      {&run, "50001", "A", "first"},        {&run, "50002", "B", "second"},
      {&run, "50003", "A", "third"},        {&run, "50002", "C", "second, again"},  // replaced where it stands
      {&run, nullptr, "", ""},              {&run, "50004", "B", "fourth", true},
      {&other, "50005", "C", "fifth"},      {&other, nullptr, "", ""},
      {&run, "50006", "A", "sixth"},        {&run, nullptr, "", ""},
  };
  SharedState& state = sharedState();
  int number = 0;
  for (const Step& step : steps) {
    if (number == refuseFrom) theRefusing.refusals = -1;
    if (number == refuseTo) theRefusing.refusals = 0;
    ++number;
    if (*step.path != state.recordingIniPath) {
      retryPendingWrites();  // the stop of the recording before
      state.recordingIniPath = *step.path;
    }
    retryPendingWrites();
    if (step.section != nullptr) writeRecordingLine(*step.path, step.section, step.speaker, step.text);
    if (step.blank) {
      retryPendingWrites();
      writeRecordingLine(*step.path, step.section, "", "");
    }
  }
  if (number == refuseTo) theRefusing.refusals = 0;
  retryPendingWrites();  // closing the window
  return theRefusing.refused;
}

TEST_F(RecordingRefusals, FilesEndAsIfTheRefusalsHadNeverBeen) {
  recordScene(file("run.ini"), file("other.ini"), -1, -1, 0);
  const std::string run = readFileBytes(file("run.ini"));
  const std::string other = readFileBytes(file("other.ini"));
  ASSERT_EQ(run, "[50001]\r\ns=A\r\nc=first\r\n[50002]\r\ns=C\r\nc=second, again\r\n"
                 "[50003]\r\ns=A\r\nc=third\r\n[50004]\r\ns=\r\nc=\r\n[50006]\r\ns=A\r\nc=sixth\r\n");

  const struct {
    const char* what;
    int from, to;  // steps during which the first file refuses
    int error;
  } cases[] = {
      {"a run of lines", 1, 3, EBUSY},
      {"a line recorded again while it waits", 2, 4, EACCES},
      {"through 按钮2 blanking a waiting line, the stop and the other file", 4, 8, EBUSY},
      {"until the window closes", 0, 10, EBUSY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetSharedState();
    const std::string folder = file(std::to_string(c.from) + "-" + std::to_string(c.to));
    std::filesystem::create_directory(folder);
    EXPECT_GT(recordScene(folder + "/run.ini", folder + "/other.ini", c.from, c.to, c.error), 0);
    EXPECT_EQ(readFileBytes(folder + "/run.ini"), run);
    EXPECT_EQ(readFileBytes(folder + "/other.ini"), other);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      EXPECT_EQ(entry.path().extension(), ".ini") << "left beside the recordings: " << entry.path();
    }
    EXPECT_TRUE(sharedState().pendingWrites.empty());
  }
}

}  // namespace
