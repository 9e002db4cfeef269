// What a player may throw at Tallowick, for real under Wine: base names no
// file beside the tool can have, a recording file that is a folder, read-only
// or UTF-16, and lookup tables damaged while a recording runs. Tallowick shows
// its notice, never crashes, writes nothing anywhere else, and records the
// lines that follow once the cause is gone.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/texts.h"
#include "common/gbk_utf8.h"
#include "driver/driver.h"
#include "platform/gbk_wide_win.h"
#include "tabletool/tabletool.h"
#include "ui/control_ids.h"
#include "windows/child_process.h"
#include "windows/fakegame_process.h"

namespace {

constexpr DWORD kWaitMs = 20000;
constexpr int kLines = 8;  // the game says lines 50001 to 50008, each at a hold "LNNNNN"

std::string gbkOf(const std::string& utf8) {
  std::string gbk;
  EXPECT_TRUE(utf8ToGbk(utf8, gbk)) << utf8;
  return gbk;
}

// The column-2 text of `number` in a sample source (UTF-8 TSV), as GBK.
std::string sampleText(const std::string& source, int number) {
  std::istringstream in(gbkFileBytes(sourceFile(source)));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(std::to_string(number) + "\t", 0) == 0) return gbkOf(line.substr(line.find('\t') + 1));
  }
  return std::string();
}

std::string section(int line) {
  return "[" + std::to_string(line) + "]\r\ns=" + sampleText("samples/names.tsv", 101) + "\r\nc=" +
         sampleText("samples/lines.tsv", line) + "\r\n";
}

std::string readOut(int line) {
  return sampleText("samples/names.tsv", 101) + kSpeakerSeparator + sampleText("samples/lines.tsv", line);
}

std::string waiting(int lines, const char* reason) {
  return "\r\n" + (kOpeningParenthesis + std::to_string(lines)) + kPendingLines + reason + kClosingParenthesis;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileW(gbkToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = scratchFolder(std::string("bad-input-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    emptyFolder(folder);
    std::string error;
    ASSERT_TRUE(placeToolBesideSampleTables(folder, error)) << error;
    std::string scenario = "roster 101 1\nscene 1\nconversation 1\n";
    for (int line = 50001; line < 50001 + kLines; ++line) {
      scenario += "say " + std::to_string(line) + " 1\nhold L" + std::to_string(line) + "\n";
    }
    ASSERT_TRUE(startFakeGame("row1", folder, scenario, game));
    ASSERT_TRUE(startChild("\"" + folder + "\\Tallowick.exe\"", tallowick));
    window = waitForTopWindow(kMainWindowCaption, tallowick.processId, kWaitMs);
    ASSERT_NE(window, nullptr);
    DWORD start = GetTickCount();
    while (!describeWindow(control(ControlId::按钮1)).enabled && GetTickCount() - start < kWaitMs) Sleep(50);
    ASSERT_TRUE(describeWindow(control(ControlId::按钮1)).enabled);
    ASSERT_TRUE(waitForHold(folder, "L50001"));
  }
  void TearDown() override {
    endChild(tallowick);
    endChild(game);
  }

  HWND control(ControlId id) { return findChild(window, controlWindowId(id)); }
  void expectReadOut(const std::string& text) {
    std::string last;
    EXPECT_TRUE(waitForText(control(ControlId::编辑框2), text, kWaitMs, &last)) << "shows: " << last;
  }
  // Starts recording into `baseName`; the line on screen is taken at once.
  void startRecording(const std::string& baseName) {
    ASSERT_TRUE(setText(control(ControlId::编辑框2), ""));  // so that the line is seen anew
    ASSERT_TRUE(setText(control(ControlId::编辑框1), baseName));
    ASSERT_TRUE(clickButton(control(ControlId::按钮1)));
    ASSERT_TRUE(waitForText(control(ControlId::按钮1), kStopRecording, kWaitMs, nullptr));
  }
  void stopRecording() {
    ASSERT_TRUE(clickButton(control(ControlId::按钮1)));
    ASSERT_TRUE(waitForText(control(ControlId::按钮1), kStartRecording, kWaitMs, nullptr));
  }
  // The game goes on from the line on screen to the next one.
  void nextLine() {
    ASSERT_TRUE(releaseHold(folder, "L" + std::to_string(line)));
    ++line;
    ASSERT_TRUE(waitForHold(folder, "L" + std::to_string(line)));
  }
  std::string recording(const std::string& baseName) { return folder + "\\" + baseName + kRecordingSuffix; }

  std::string folder;
  ChildProcess game, tallowick;
  HWND window = nullptr;
  int line = 50001;  // the line the game shows
};

TEST_F(BadInput, BaseNamesNoFileBesideTheToolCanHaveAreRefusedAndTheNextNameRecords) {
  struct NameCase {
    std::string baseName;
    bool written;  // into recording(baseName), beside the tool
  };
  const std::string parent = folder.substr(0, folder.rfind('\\'));
  removeGbkFile(parent + "\\escaped" + kRecordingSuffix);  // an earlier run's escape
  const std::string sub = folder + "\\sub";
  ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  removeGbkFile(sub + "\\x" + kRecordingSuffix);
  const NameCase cases[] = {
      {"CON", true},    // "CON-提取.ini" is an ordinary name
      {"x. ", true},    // the dot and space are inside "x. -提取.ini": nothing is dropped
      {"sub\\x", true},  // a folder below the tool's
      {"con.txt", false},  // the console
      {"NUL.x", false},
      {"COM1.log", false},
      {"..\\escaped", false},
      {"../escaped", false},
      {"sub.\\x", false},  // would be written into "sub"
      {"x:y", false},      // a data stream of the file "x"
      {"a|b", false},
      {std::string(300, 'a'), false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.baseName);
    startRecording(c.baseName);
    expectReadOut(readOut(line) + (c.written ? std::string() : waiting(1, kRefusedBadPath)));
    stopRecording();
    if (c.written) {
      EXPECT_EQ(gbkFileBytes(recording(c.baseName)), section(line));
    }
    if (HasFatalFailure()) return;
  }

  // A character GBK lacks, typed into the edit box: it reaches the tool as "?".
  ASSERT_TRUE(SendMessageW(control(ControlId::编辑框2), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"")));
  ASSERT_TRUE(SendMessageW(control(ControlId::编辑框1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"a\u0E01b")));
  ASSERT_TRUE(clickButton(control(ControlId::按钮1)));
  expectReadOut(readOut(line) + waiting(1, kRefusedBadPath));
  stopRecording();

  // Nothing outside the tool's folder, no stream, and the next name records.
  EXPECT_FALSE(gbkFileExists(parent + "\\escaped" + kRecordingSuffix));
  EXPECT_FALSE(gbkFileExists(folder + "\\x"));
  EXPECT_FALSE(gbkFileExists(folder + "\\sub" + kRecordingSuffix));
  startRecording("after");
  expectReadOut(readOut(line));
  nextLine();
  expectReadOut(readOut(line));
  stopRecording();
  EXPECT_EQ(gbkFileBytes(recording("after")), section(line - 1) + section(line));
  removeGbkFile(sub + "\\x" + kRecordingSuffix);
  RemoveDirectoryA(sub.c_str());
}

TEST_F(BadInput, ARecordingFileThatIsAFolderReadOnlyOrUtf16KeepsItsLinesWaitingUntilTheCauseIsGone) {
  struct FileCase {
    const char* what;
    const char* reason;
    std::function<void(const std::string&)> make, remove;
    std::string bytesBefore;  // the file's bytes, left as they were while it refuses
  };
  const std::string utf16("\xFF\xFE[\0" "1\0]\0\r\0\n\0", 12);
  const FileCase cases[] = {
      {"folder", kRefusedBadPath, [](const std::string& p) { CreateDirectoryW(gbkToWide(p).c_str(), nullptr); },
       [](const std::string& p) { RemoveDirectoryW(gbkToWide(p).c_str()); }, ""},
      {"read-only", kRefusedNoPermission,
       [](const std::string& p) {
         writeBytes(p, "[1]\r\ns=\r\nc=\r\n");
         SetFileAttributesW(gbkToWide(p).c_str(), FILE_ATTRIBUTE_READONLY);
       },
       [](const std::string& p) { SetFileAttributesW(gbkToWide(p).c_str(), FILE_ATTRIBUTE_NORMAL); },
       "[1]\r\ns=\r\nc=\r\n"},
      {"utf-16", kRefusedUtf16,
       [&](const std::string& p) { writeBytes(p, utf16); },
       [](const std::string& p) { DeleteFileW(gbkToWide(p).c_str()); }, utf16},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = recording(c.what);
    c.make(path);
    startRecording(c.what);
    expectReadOut(readOut(line) + waiting(1, c.reason));
    nextLine();
    expectReadOut(readOut(line) + waiting(2, c.reason));
    EXPECT_EQ(gbkFileBytes(path), c.bytesBefore);  // untouched (a folder reads as no bytes)
    c.remove(path);
    expectReadOut(readOut(line));  // both lines written at the next tick
    stopRecording();
    EXPECT_EQ(gbkFileBytes(path), std::string(c.what[0] == 'r' ? c.bytesBefore : "") + section(line - 1) + section(line));
    if (HasFatalFailure()) return;
    nextLine();
  }
}

}  // namespace

namespace {

// Changes a table the tool holds open, as another program can (the tool
// shares reading and writing, not deletion): `keep` bytes kept, the rest cut
// off, or all of it overwritten with garbage.
void damageOpenTable(const std::string& path, bool garbage) {
  HANDLE file = CreateFileW(gbkToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  if (garbage) {
    std::string bytes(GetFileSize(file, nullptr), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919u) >> 3);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  } else {
    EXPECT_TRUE(SetEndOfFile(file));  // at offset 0: emptied
  }
  CloseHandle(file);
}

}  // namespace

TEST_F(BadInput, TablesDamagedDuringARecordingNeverStopItAndAWholeTableIsUsedAgainAtTheNextStart) {
  const std::string lines = folder + "\\" + kLineTableFile, names = folder + "\\" + kNameTableFile;
  auto nextLineRecorded = [&] {
    ASSERT_TRUE(setText(control(ControlId::编辑框2), ""));
    nextLine();
    DWORD start = GetTickCount();
    while (readText(control(ControlId::编辑框2)).empty() && GetTickCount() - start < kWaitMs) Sleep(10);
    EXPECT_FALSE(readText(control(ControlId::编辑框2)).empty()) << "line " << line << " not recorded";
  };
  startRecording("damaged");
  expectReadOut(readOut(line));
  damageOpenTable(lines, true);  // 50002: whatever the garbage gives, or a fallback
  nextLineRecorded();
  damageOpenTable(names, false);  // 50003: no speaker any more
  nextLineRecorded();
  stopRecording();
  if (HasFatalFailure()) return;

  // Between two recordings the player puts a whole line table back in place;
  // the name table stays empty, so the lines have no speaker.
  ASSERT_TRUE(DeleteFileW(gbkToWide(lines).c_str()));
  std::string out, err;
  ASSERT_EQ(runTabletool({"build", lines, sourceFile("samples/lines.tsv"), "--key", "float"}, out, err), 0) << err;
  startRecording("damaged");
  expectReadOut(kSpeakerSeparator + sampleText("samples/lines.tsv", line));
  nextLine();
  expectReadOut(kSpeakerSeparator + sampleText("samples/lines.tsv", line));
  stopRecording();

  const std::string file = gbkFileBytes(recording("damaged"));
  const std::string ending = "[50003]\r\ns=\r\nc=" + sampleText("samples/lines.tsv", 50003) + "\r\n[50004]\r\ns=\r\nc=" +
                             sampleText("samples/lines.tsv", 50004) + "\r\n";
  EXPECT_EQ(file.substr(0, section(50001).size() + 9), section(50001) + "[50002]\r\n");
  ASSERT_GE(file.size(), ending.size());
  EXPECT_EQ(file.substr(file.size() - ending.size()), ending);
}
