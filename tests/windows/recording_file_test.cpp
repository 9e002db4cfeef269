// The recording file as the capture writes it: the exact bytes a
// transcript reader gets, and the failures that the capture must show.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/texts.h"
#include "recording/recording_file.h"
#include "platform/gbk_wide_win.h"
#include "recording/recording_disk.h"
#include "windows/child_process.h"

namespace {

// Each test starts from no recording file at a fixed path in a scratch folder, and TearDown
// removes the file and then the folder.
class RecordingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = scratchFolder("recording-file");
    path = folder + "\\run" + kRecordingSuffix;
    // A file left by an earlier run would add its sections to the bytes the tests expect, so it is
    // removed first.
    removeGbkFile(path);
  }
  void TearDown() override {
    removeGbkFile(path);
    RemoveDirectoryA(folder.c_str());
  }
  std::string fileBytes() { return gbkFileBytes(path); }
  // A line is two keys of one section, the speaker "s" and then the text "c", each of which must
  // report Written.
  void writeLine(const std::string& section, const std::string& speaker, const std::string& text) {
    ASSERT_EQ(writeRecordingKey(section, "s", speaker, path), RecordingKeyWrite::Written);
    ASSERT_EQ(writeRecordingKey(section, "c", text, path), RecordingKeyWrite::Written);
  }
  std::string folder, path;
};

TEST_F(RecordingFileTest, ANewFileHoldsTheSectionThenSpeakerThenText) {
  writeLine("50123", "A", "B");
  EXPECT_EQ(fileBytes(), "[50123]\r\ns=A\r\nc=B\r\n");
}

TEST_F(RecordingFileTest, ALineRecordedAgainKeepsItsPlaceAndGBKBytesStayAsTheyAre) {
  const std::string speaker = "\xC0\xEE\xCB\xC4";         // 李四
  const std::string text = "\xC4\xE3\xBA\xC3\xA3\xAC\x41";  // 你好，A
  writeLine("50001", "x", "first");
  writeLine("50002", speaker, text);
  // Section 50001 is written again, and its new values replace the old ones in place, so the order
  // stays 50001, 50002, 50003.
  writeLine("50001", speaker, "second");
  writeLine("50003", "", "");  // an empty name and text are empty values
  EXPECT_EQ(fileBytes(), "[50001]\r\ns=" + speaker + "\r\nc=second\r\n" +
                             "[50002]\r\ns=" + speaker + "\r\nc=" + text + "\r\n" +
                             "[50003]\r\ns=\r\nc=\r\n");
}

TEST_F(RecordingFileTest, WritesTheFileRefusesSayWhy) {
  // "|" cannot appear in a Windows file name, so this path gives BadPath, as a folder that does
  // not exist does.
  EXPECT_EQ(writeRecordingKey("50001", "s", "A", folder + "\\a|b" + kRecordingSuffix), RecordingKeyWrite::BadPath);
  EXPECT_EQ(writeRecordingKey("50001", "s", "A", folder + "\\missing\\run" + kRecordingSuffix),
            RecordingKeyWrite::BadPath);

  // Open elsewhere without sharing for longer than the short wait allows;
  // read-only.
  writeLine("50001", "A", "B");
  // Share mode 0 lets no other open succeed while this handle is held.
  HANDLE held = CreateFileW(gbkToWide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // A short allowance makes the held file come back as InUse quickly; it is set back to 0 at the
  // end.
  setRecordingWaitAllowance(20);
  EXPECT_EQ(writeRecordingKey("50002", "s", "C", path), RecordingKeyWrite::InUse);
  CloseHandle(held);
  SetFileAttributesW(gbkToWide(path).c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(writeRecordingKey("50002", "s", "C", path), RecordingKeyWrite::NoPermission);
  SetFileAttributesW(gbkToWide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  // Neither refused write changed the file.
  EXPECT_EQ(fileBytes(), "[50001]\r\ns=A\r\nc=B\r\n");
  setRecordingWaitAllowance(0);
}

}  // namespace
