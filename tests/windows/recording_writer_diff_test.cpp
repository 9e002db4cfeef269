// The tool's recording writer against the system's WritePrivateProfileStringA,
// side by side: long random sequences of the writes the tool makes (new lines,
// lines recorded again, empty texts, blanking the last line), with files edited
// by hand in between, must leave both files byte for byte the same after every
// step. Runs with code page 936 as the system's code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "recording/recording_file.h"
#include "recording/recording_writer.h"
#include "platform/gbk_wide_win.h"
#include "windows/child_process.h"

namespace {

// Test files are named in GBK, as the tool names them; they are opened by
// their wide names so that the tests also run under other code pages.
std::string readFile(const std::string& path) {
  const std::string bytes = gbkFileBytes(path);
  return bytes.empty() && !gbkFileExists(path) ? "<missing>" : bytes;
}

void putFile(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileW(gbkToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(file);
}

// Where two files first differ, with the bytes around it.
std::string firstDifference(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  auto around = [at](const std::string& text) {
    std::string shown;
    size_t from = at > 24 ? at - 24 : 0;
    for (size_t i = from; i < text.size() && i < at + 24; ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      char hex[8];
      wsprintfA(hex, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
      shown += hex;
    }
    return shown;
  };
  return "at byte " + std::to_string(at) + "\n  system: " + around(a) + "\n  tool:   " + around(b);
}

// Texts like the lookup tables hold: GBK words (some with the trail bytes
// '[', ']' or letters), ASCII, punctuation, the ideographic space, and now and
// then blanks at either end or a line break.
std::string randomText(std::mt19937& random) {
  static const char* const kPieces[] = {
      "\xC4\xE3\xBA\xC3",  // 你好
      "\xC0\xEE\xE5\xD0\xD2\xA3",  // 李逍遥
      "\xA3\xAC", "\xA1\xA3", "\xA3\xA1",  // ，。！
      "\x81\x5D", "\x81\x5B", "\x95\x73", "\x8C\x63",  // trail bytes ']' '[' 's' 'c'
      "\xA1\xA1",  // ideographic space
      "abc", "S", "c", "=", ";", "[1]", "\xA3\xBD",  // ＝
      "123", "-", "\x80",
  };
  std::string text;
  int count = std::uniform_int_distribution<int>(0, 6)(random);
  for (int i = 0; i < count; ++i) {
    text += kPieces[std::uniform_int_distribution<size_t>(0, sizeof kPieces / sizeof *kPieces - 1)(random)];
  }
  switch (std::uniform_int_distribution<int>(0, 30)(random)) {
    case 0: return " " + text;
    case 1: return text + "  ";
    case 2: return "\t" + text + "\t";
    case 3: return text + "\r\n" + text;
    default: return text;
  }
}

// A hand edit a user might make in a text editor between two runs.
std::string editByHand(const std::string& file, std::mt19937& random) {
  std::string edited;
  switch (std::uniform_int_distribution<int>(0, 5)(random)) {
    case 0:  // blank lines and a comment
      edited = "\r\n; " "\xCE\xD2\xB5\xC4\xBC\xC7\xC2\xBC" "\r\n\r\n" + file + "\r\n\r\n";
      break;
    case 1:  // spaces around '=' and other letter case
      for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '=' && i > 0 && (file[i - 1] == 's' || file[i - 1] == 'c')) {
          edited.back() = file[i - 1] == 's' ? 'S' : 'C';
          edited += " = ";
        } else {
          edited += file[i];
        }
      }
      break;
    case 2:  // saved with LF line ends
      for (char c : file) {
        if (c != '\r') edited += c;
      }
      break;
    case 3:  // indented, with a line without '=' and a header without ']'
      edited = "  note\r\n[7\r\n";
      for (char c : file) {
        edited += c;
        if (c == '\n') edited += "  ";
      }
      break;
    case 4:  // a duplicated section and key typed in
      edited = file + "[50001]\r\ns=dup\r\nc=dup\r\n";
      break;
    default:  // no trailing line end
      edited = file;
      while (!edited.empty() && (edited.back() == '\n' || edited.back() == '\r')) edited.pop_back();
      break;
  }
  return edited;
}

// The system's writer is the reference only where code page 936 is the
// system's: elsewhere it converts the GBK texts (that is why the tool has its own).
bool systemWriterIsTheReference() { return GetACP() == 936; }

void runSequence(unsigned seed, const std::string& startingFile, bool startFromFile, int steps) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  const std::string directory = scratchFolder("recording-diff");
  // File names in GBK, as the tool makes them ("-提取.ini").
  const std::string systemPath = directory + "\\system-" + std::to_string(seed) + "-\xCC\xE1\xC8\xA1.ini";
  const std::string toolPath = directory + "\\tool-" + std::to_string(seed) + "-\xCC\xE1\xC8\xA1.ini";
  removeGbkFile(systemPath);
  removeGbkFile(toolPath);
  if (startFromFile) {
    putFile(systemPath, startingFile);
    putFile(toolPath, startingFile);
  }

  std::mt19937 random(seed);
  RecordingWriter writer;
  std::vector<int> recorded;
  int nextLine = 50001;
  int lastLine = -1;
  auto write = [&](int line, const char* key, const std::string& value, const std::string& step) {
    const std::string section = std::to_string(line);
    BOOL systemResult = WritePrivateProfileStringA(section.c_str(), key, value.c_str(), systemPath.c_str());
    RecordingWriteResult toolResult = writeRecordingValue(writer, toolPath, section, key, value);
    ASSERT_TRUE(systemResult);
    ASSERT_NE(toolResult, RecordingWriteResult::Failed) << step;
    const std::string systemFile = readFile(systemPath);
    const std::string toolFile = readFile(toolPath);
    ASSERT_EQ(systemFile, toolFile) << step << ": " << firstDifference(systemFile, toolFile);
  };

  for (int step = 0; step < steps; ++step) {
    int what = std::uniform_int_distribution<int>(0, 99)(random);
    std::string description = "step " + std::to_string(step);
    int line;
    if (what < 55 || recorded.empty()) {
      line = nextLine;
      nextLine += std::uniform_int_distribution<int>(1, 3)(random);
      recorded.push_back(line);
      description += " new line";
    } else if (what < 80) {
      line = recorded[std::uniform_int_distribution<size_t>(0, recorded.size() - 1)(random)];
      description += " line again";
    } else if (what < 90) {
      // Blanking the last line, or line -1 when nothing was recorded since start.
      line = std::uniform_int_distribution<int>(0, 4)(random) == 0 ? -1 : lastLine;
      description += " blank " + std::to_string(line);
      write(line, "s", "", description);
      write(line, "c", "", description);
      continue;
    } else if (what < 95) {
      const std::string edited = editByHand(readFile(systemPath), random);
      putFile(systemPath, edited);
      putFile(toolPath, edited);
      continue;
    } else {
      line = recorded.back();
      description += " same line, same texts";
    }
    std::string speaker = std::uniform_int_distribution<int>(0, 5)(random) == 0 ? "" : randomText(random);
    std::string text = std::uniform_int_distribution<int>(0, 8)(random) == 0 ? "" : randomText(random);
    description += " " + std::to_string(line);
    write(line, "s", speaker, description);
    write(line, "c", text, description);
    if (description.find("same texts") != std::string::npos) {
      write(line, "s", speaker, description + " (repeated)");
      write(line, "c", text, description + " (repeated)");
    }
    lastLine = line;
    if (::testing::Test::HasFatalFailure()) return;
  }
  removeGbkFile(systemPath);
  removeGbkFile(toolPath);
  RemoveDirectoryA(directory.c_str());
}

TEST(RecordingWriterAgainstSystem, RandomWritesFromAMissingFile) {
  if (!systemWriterIsTheReference()) GTEST_SKIP() << "code page " << GetACP();
  for (unsigned seed = 1; seed <= 4; ++seed) {
    runSequence(seed, "", false, 300);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(RecordingWriterAgainstSystem, RandomWritesIntoHandEditedFiles) {
  if (!systemWriterIsTheReference()) GTEST_SKIP() << "code page " << GetACP();
  const std::vector<std::string> startingFiles = {
      "",
      "; \xCE\xD2\xB5\xC4\xBC\xC7\xC2\xBC\r\n\r\n[50001]\r\n s = \xC4\xE3 \r\nC=B\r\n\r\n",
      "[50002]\ns=a\nc=b\n\n[50001]\nS = x\n",
      "top=1\r\n[ 50003 ]\r\n=e\r\n=f\r\nc\r\n[]\r\nk=v\r\n[50001]",
  };
  // Not here: files with a UTF-8 byte order mark. Wine's own writer damages
  // some of their characters (a final byte becomes '?') after long sequences;
  // the tool keeps them intact, so only the simple cases are compared, natively.
  unsigned seed = 100;
  for (const std::string& start : startingFiles) {
    runSequence(seed++, start, true, 200);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// What the capture writes goes through the tool's writer: a GBK path (not
// converted by the system's code page), the file's bytes, and a refusal.
TEST(RecordingWriterAgainstSystem, CaptureWritesGoThroughTheToolsWriter) {
  const std::string directory = scratchFolder("recording-seam");
  const std::string path = directory + "\\\xB1\xBE\xB4\xCE-\xCC\xE1\xC8\xA1.ini";  // 本次-提取.ini
  removeGbkFile(path);
  EXPECT_EQ(writeRecordingKey("50123", "s", "A", path), RecordingKeyWrite::Written);
  EXPECT_EQ(writeRecordingKey("50123", "c", "B", path), RecordingKeyWrite::Written);
  EXPECT_EQ(writeRecordingKey("50123", "c", "B", path), RecordingKeyWrite::Written);
  EXPECT_EQ(readFile(path), "[50123]\r\ns=A\r\nc=B\r\n");
  EXPECT_EQ(writeRecordingKey("50123", "s", "A", directory + "\\missing\\r.ini"), RecordingKeyWrite::BadPath);
  removeGbkFile(path);
  RemoveDirectoryA(directory.c_str());
}

}  // namespace
