// Base names a player may type into 编辑框1, as the recording file's path the
// tool builds from them: names Windows would take for a device, a data stream,
// another folder or another name are refused, whatever else may be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/texts.h"
#include "recording/recording_file.h"
#include "recording/recording_path.h"
#include "fakes/scratch_files.h"

namespace {

const std::string kFolder = "C:\\Games\\Tallowick\\";

// `count` times 啊, two bytes each.
std::string gbkCharacters(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "\xB0\xA1";
  return text;
}

struct NameCase {
  std::string baseName;
  bool written;
};

TEST(RecordingPath, RefusesDevicesStreamsWaysOutAndNamesWindowsWouldChange) {
  const NameCase cases[] = {
      {"scene", true},
      {"", true},                        // "-提取.ini"
      {"\xB5\xDA\xD2\xBB\xD5\xC2", true},  // 第一章
      {"CON", true},                     // "CON-提取.ini" is no device name
      {"lpt1", true},
      {"COM10.x", true},
      {"CONSOLE.x", true},
      {"x.", true},  // "x.-提取.ini": the dot is inside the name, nothing is dropped
      {"x ", true},
      {" x", true},
      {std::string(248, 'a'), true},  // 255 characters with the suffix
      {std::string(124, 'a') + gbkCharacters(124), true},  // 255 too: a GBK character counts once
      {gbkCharacters(249), false},
      {"sub\\x", true},  // a folder below the tool's (refused by the system if there is none)
      {"x\\", true},     // "-提取.ini" in the folder "x"
      {"con.txt", false},
      {"NUL.x", false},
      {"aux .x", false},
      {"Com1.log", false},
      {"LPT9.a", false},
      {"conout$.x", false},
      {std::string(249, 'a'), false},
      {std::string(300, 'a'), false},
      {"..\\x", false},
      {"../x", false},
      {"..\\..\\..\\Windows\\x", false},
      {"sub.\\x", false},  // Windows would write into "sub"
      {"sub \\x", false},
      {"x:y", false},  // stream "y-提取.ini" of the file "x"
      {"C:\\x", false},
      {"a|b", false},
      {"a?b", false},  // also a character GBK lacks, as the edit box gives it
      {"a*", false},
      {"a<b>", false},
      {"\"x\"", false},
      {"a\tb", false},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(isWritableRecordingPath(kFolder + c.baseName + kRecordingSuffix), c.written) << c.baseName;
  }
  // A second GBK byte that is a backslash or a bar is part of its character.
  EXPECT_TRUE(isWritableRecordingPath(kFolder + "\x81\x5C\x81\x7C" + kRecordingSuffix));
  EXPECT_TRUE(isWritableRecordingPath("\\\\?\\C:\\Games\\x" + std::string(kRecordingSuffix)));
  EXPECT_TRUE(isWritableRecordingPath("/tmp/run/x" + std::string(kRecordingSuffix)));
}

TEST(RecordingPath, ARefusedNameWritesNothingAnywhereAndTheNextNameRecords) {
  const std::string root = scratchDirectory();
  const std::string folder = root + "/tool";
  std::filesystem::create_directories(folder);
  for (const std::string baseName : {"../x", "..\\x", "con.txt", "x:y", "a|b"}) {
    EXPECT_EQ(writeRecordingKey("50001", "s", "A", folder + "\\" + baseName + kRecordingSuffix),
              RecordingKeyWrite::BadPath)
        << baseName;
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), {}), 1);
  const std::string good = folder + "/x" + kRecordingSuffix;
  ASSERT_EQ(writeRecordingKey("50001", "s", "A", good), RecordingKeyWrite::Written);
  EXPECT_EQ(readFileBytes(good), "[50001]\r\ns=A\r\n");
  std::filesystem::remove_all(root);
}

}  // namespace
