// The recording writer against real files in a scratch directory. The expected
// files are what the system's INI writer made from the same starting files and
// writes, measured under Wine with code page 936.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "recording/recording_policy.h"
#include "recording/recording_writer.h"
#include "fakes/scratch_files.h"

namespace {

struct ScratchDirectory {
  std::string path = scratchDirectory();
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

ino_t inodeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_ino;
}

struct Write {
  const char* section;
  const char* key;
  std::string value;
};

struct Case {
  const char* what;
  bool fileExists;
  std::string before;
  std::vector<Write> writes;
  std::string after;
};

const std::vector<Case> kCases = {
    {"a new file holds the section and its two keys", false, "",
     {{"50123", "s", "A"}, {"50123", "c", "B"}},
     "[50123]\r\ns=A\r\nc=B\r\n"},
    {"GBK texts are written as their bytes", false, "",
     {{"50001", "s", "\xC0\xEE\xE5\xD0\xD2\xA3"}, {"50001", "c", "\xC4\xE3\xBA\xC3\xA3\xA1"}},
     "[50001]\r\ns=\xC0\xEE\xE5\xD0\xD2\xA3\r\nc=\xC4\xE3\xBA\xC3\xA3\xA1\r\n"},
    {"a line recorded again keeps its place; a new section goes to the end", true,
     "[1]\r\ns=a\r\nc=b\r\n[2]\r\ns=c\r\nc=d\r\n",
     {{"1", "s", "x"}, {"1", "c", "y"}, {"3", "s", "e"}, {"3", "c", "f"}},
     "[1]\r\ns=x\r\nc=y\r\n[2]\r\ns=c\r\nc=d\r\n[3]\r\ns=e\r\nc=f\r\n"},
    {"the first of duplicated sections and keys is the one set", true,
     "[1]\r\ns=1\r\ns=2\r\n[1]\r\nc=3\r\n", {{"1", "s", "x"}, {"1", "c", "y"}},
     "[1]\r\ns=x\r\ns=2\r\nc=y\r\n[1]\r\nc=3\r\n"},
    {"blanking keeps both keys with empty values", true, "[1]\r\ns=1\r\nc=2\r\n",
     {{"1", "s", ""}, {"1", "c", ""}}, "[1]\r\ns=\r\nc=\r\n"},
    {"a key without '=' gets one", true, "[1]\r\ns\r\n", {{"1", "s", ""}}, "[1]\r\ns=\r\n"},
    {"an unchanged value leaves even an untidy file untouched", true, "[1]\ns=1\n\n[2]\nc=3\n",
     {{"2", "c", "3"}, {"1", "S", "1"}}, "[1]\ns=1\n\n[2]\nc=3\n"},
    {"any write tidies a hand-edited file", true,
     "\r\n; note\r\n  [ 1 ]  \r\n\r\n S = A \r\n\tc\t=\tB\t\r\n\n[2]\rc=3\r",
     {{"2", "c", "4"}}, "; note\r\n[1]\r\nS=A\r\nc=B\r\n[2]\r\nc=4\r\n"},
    {"names match with letter case and blanks ignored; the key keeps its case", true,
     "[1]\r\n S = A \r\n", {{" 1 ", " s ", " x "}}, "[1]\r\nS=x \r\n"},
    {"blanks trimmed are tab, VT, FF, space and Ctrl-Z, not others", true,
     "[1]\r\ns=\t\x0b\x0c\x1a A\x1c\xA1\xA1 \x1a\r\n", {{"1", "c", "q"}},
     "[1]\r\ns=A\x1c\xA1\xA1\r\nc=q\r\n"},
    {"a header's name is trimmed and what follows its last ']' dropped", true,
     "[ a b ]\r\n[\t1\x1a]xx\r\n[a]b]\r\n", {{"1", "s", "x"}, {"a]b", "c", "y"}},
     "[a b]\r\n[1]\r\ns=x\r\n[a]b]\r\nc=y\r\n"},
    {"a GBK trail byte ']' neither closes nor is a header's end", true,
     "[\x81]\r\nk=v\r\n[a\x81]]\r\n", {{"a\x81]", "s", "x"}, {"1", "s", "y"}},
     "[\x81]\r\nk=v\r\n[a\x81]]\r\ns=x\r\n[1]\r\ns=y\r\n"},
    {"'[7' without ']' and other lines without '=' are kept as keys", true,
     "[7\r\nx=1\r\n[]\r\nk=v\r\n", {{"7", "s", "x"}},
     "[7\r\nx=1\r\nk=v\r\n[7]\r\ns=x\r\n"},
    {"a second key line with an empty name in a row is dropped", true,
     "=v\r\n=w\r\nk\r\n=z\r\n[1]\r\n=a\r\n=b\r\n[2]\r\n=c\r\n", {{"1", "c", "x"}},
     "=v\r\nk\r\n=z\r\n[1]\r\n=a\r\nc=x\r\n[2]\r\n=c\r\n"},
    {"a value with a line break is written raw and read back as two lines", false, "",
     {{"1", "s", "x\r\ny"}, {"1", "s", "x\r\ny"}, {"1", "c", "q"}},
     "[1]\r\ns=x\r\ny\r\ny\r\nc=q\r\n"},
    {"a UTF-8 file with a byte order mark gets UTF-8 texts", true, "\xEF\xBB\xBF[1]\r\ns=1\r\n",
     {{"1", "s", "\xC4\xE3"}, {"2", "c", "\xC4\xE3"}},
     "\xEF\xBB\xBF[1]\r\ns=\xE4\xBD\xA0\r\n[2]\r\nc=\xE4\xBD\xA0\r\n"},
};

TEST(RecordingWriter, WritesFilesAsTheSystemWriterDoes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory directory;
    const std::string path = directory.path + "/rec-\xCC\xE1\xC8\xA1.ini";
    if (c.fileExists) writeFileBytes(path, c.before);
    RecordingWriter writer;
    for (const Write& w : c.writes) {
      RecordingWriteResult result = writeRecordingValue(writer, path, w.section, w.key, w.value);
      EXPECT_NE(result, RecordingWriteResult::Failed);
    }
    EXPECT_EQ(readFileBytes(path), c.after);
  }
}

// A queue that waited hands the writer many writes at once, which it makes
// on one document of the file: the file must still end as the writes made one
// by one, the last one's text as it was given even when it reads back otherwise.
TEST(RecordingWriter, ManyWritesInOneCallEndAsTheWritesInOrder) {
  const std::string before = "[1]\r\ns=a\r\n";
  const std::vector<std::string> lastTexts = {"x\ry\nz", "ends in blanks  ", "\r\n[1]\r\nc=q", "plain"};
  for (const std::string& last : lastTexts) {
    for (const std::string& middle : {std::string("m"), std::string("m\r\n[3]\r\ns=n ")}) {
      SCOPED_TRACE(last + " after " + middle);
      ScratchDirectory directory;
      const std::string path = directory.path + "/r.ini";
      writeFileBytes(path, before);
      const std::vector<RecordingWrite> writes = {
          {"2", "s", "a"}, {"2", "c", middle}, {"3", "s", "c"}, {"1", "c", "d"}, {"4", "c", last}, {"1", "s", last},
          {"2", "s", "a"}};  // the last changes nothing
      for (size_t count : {5u, 6u, 7u}) {
        const std::vector<RecordingWrite> batch(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(count));
        writeFileBytes(path, before);
        RecordingWriter writer;
        size_t applied = 0;
        ASSERT_EQ(writeRecordingValues(writer, path, batch, applied), RecordingWriteResult::Written);
        EXPECT_EQ(readFileBytes(path), iniTextAfterWrites(before, IniEncoding::Gbk, batch));
      }
    }
  }
  // A file whose text reads back otherwise even once read (a "[]" header is
  // written back without its line, so its keys join the section above), as
  // the file was and as a write made it.
  const struct {
    std::string before;
    std::vector<RecordingWrite> writes;
  } unsettled[] = {
      {"[T6]\r\nk=v\r\n[]\r\nx=1\r\n", {{"T6", "q", "c"}, {"b", "y", "3"}, {"b", "z", "4"}, {"T6", "r", "d"}, {"b", "y", "5"}}},
      {"[T6]\r\nk=v\r\n", {{"a\r[", "", "1"}, {"b", "y", "3"}, {"b", "y", "4"}, {"b", "z", "4"}, {"T6", "q", "c"}}},
  };
  for (const auto& c : unsettled) {
    SCOPED_TRACE(c.before);
    ScratchDirectory directory;
    const std::string path = directory.path + "/r.ini";
    writeFileBytes(path, c.before);
    RecordingWriter writer;
    size_t applied = 0;
    ASSERT_EQ(writeRecordingValues(writer, path, c.writes, applied), RecordingWriteResult::Written);
    EXPECT_EQ(readFileBytes(path), iniTextAfterWrites(c.before, IniEncoding::Gbk, c.writes));
  }
}

TEST(RecordingWriter, AppendsNewLinesAndRewritesReplacementsWholeAndSafely) {
  ScratchDirectory directory;
  const std::string path = directory.path + "/r.ini";
  RecordingWriter writer;
  ASSERT_EQ(writeRecordingValue(writer, path, "50001", "s", "A"), RecordingWriteResult::Written);
  ASSERT_EQ(writeRecordingValue(writer, path, "50001", "c", "B"), RecordingWriteResult::Written);
  const ino_t created = inodeOf(path);
  ASSERT_EQ(writeRecordingValue(writer, path, "50002", "s", "C"), RecordingWriteResult::Written);
  ASSERT_EQ(writeRecordingValue(writer, path, "50002", "c", "D"), RecordingWriteResult::Written);
  EXPECT_EQ(inodeOf(path), created) << "a new line is appended to the same file";

  EXPECT_EQ(writeRecordingValue(writer, path, "50001", "c", "B"), RecordingWriteResult::Unchanged);
  EXPECT_EQ(inodeOf(path), created);
  ASSERT_EQ(writeRecordingValue(writer, path, "50001", "c", "E"), RecordingWriteResult::Written);
  EXPECT_NE(inodeOf(path), created) << "a replacement is a new file moved over the old one";
  EXPECT_EQ(access((path + ".new").c_str(), F_OK), -1);
  EXPECT_EQ(readFileBytes(path), "[50001]\r\ns=A\r\nc=E\r\n[50002]\r\ns=C\r\nc=D\r\n");
}

TEST(RecordingWriter, TidiesAHandEditedFileOnceThenAppends) {
  ScratchDirectory directory;
  const std::string path = directory.path + "/r.ini";
  writeFileBytes(path, "[1]\n s = A \n\n");
  RecordingWriter writer;
  ASSERT_EQ(writeRecordingValue(writer, path, "2", "s", "B"), RecordingWriteResult::Written);
  const ino_t tidied = inodeOf(path);
  ASSERT_EQ(writeRecordingValue(writer, path, "2", "c", "C"), RecordingWriteResult::Written);
  ASSERT_EQ(writeRecordingValue(writer, path, "3", "s", "D"), RecordingWriteResult::Written);
  EXPECT_EQ(inodeOf(path), tidied);
  EXPECT_EQ(readFileBytes(path), "[1]\r\ns=A\r\n[2]\r\ns=B\r\nc=C\r\n[3]\r\ns=D\r\n");
}

TEST(RecordingWriter, WorksFromTheFileAsAnotherProgramLeftIt) {
  ScratchDirectory directory;
  const std::string path = directory.path + "/r.ini";
  RecordingWriter writer;
  ASSERT_EQ(writeRecordingValue(writer, path, "1", "s", "A"), RecordingWriteResult::Written);

  // Grown by another program.
  writeFileBytes(path, readFileBytes(path) + "[9]\r\nc=Z\r\n");
  ASSERT_EQ(writeRecordingValue(writer, path, "1", "c", "B"), RecordingWriteResult::Written);
  EXPECT_EQ(readFileBytes(path), "[1]\r\ns=A\r\nc=B\r\n[9]\r\nc=Z\r\n");

  // Changed in place to the same size: the write time tells.
  struct stat before {};
  stat(path.c_str(), &before);
  writeFileBytes(path, "[1]\r\ns=A\r\nc=B\r\n[9]\r\nc=Y\r\n");
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  times[1].tv_sec += 2;
  utimensat(AT_FDCWD, path.c_str(), times, 0);
  ASSERT_EQ(writeRecordingValue(writer, path, "9", "s", "W"), RecordingWriteResult::Written);
  EXPECT_EQ(readFileBytes(path), "[1]\r\ns=A\r\nc=B\r\n[9]\r\nc=Y\r\ns=W\r\n");

  // Deleted: the next write starts a new file.
  unlink(path.c_str());
  ASSERT_EQ(writeRecordingValue(writer, path, "2", "s", "C"), RecordingWriteResult::Written);
  EXPECT_EQ(readFileBytes(path), "[2]\r\ns=C\r\n");
}

TEST(RecordingWriter, FailuresAreReportedAndLeaveFilesAlone) {
  ScratchDirectory directory;
  RecordingWriter writer;
  EXPECT_EQ(writeRecordingValue(writer, directory.path + "/missing/r.ini", "1", "s", "A"),
            RecordingWriteResult::Failed);

  const std::string utf16 = directory.path + "/u.ini";
  const std::string wide("\xFF\xFE[\0001\0]\0", 8);
  writeFileBytes(utf16, wide);
  EXPECT_EQ(writeRecordingValue(writer, utf16, "1", "s", "A"), RecordingWriteResult::UnsupportedEncoding);
  EXPECT_EQ(readFileBytes(utf16), wide);

  // A failure does not stop later writes to a file that works again.
  const std::string path = directory.path + "/later/r.ini";
  EXPECT_EQ(writeRecordingValue(writer, path, "1", "s", "A"), RecordingWriteResult::Failed);
  mkdir((directory.path + "/later").c_str(), 0755);
  EXPECT_EQ(writeRecordingValue(writer, path, "1", "s", "A"), RecordingWriteResult::Written);
  EXPECT_EQ(readFileBytes(path), "[1]\r\ns=A\r\n");
}

// A long recording with every kind of write, and other programs editing the
// file now and then, against the file the system's rules give for the same
// writes (setIniValue on the whole file, read afresh each time). New lines are
// appended to the same file, and what the writer keeps between writes is the
// section numbers and the last section, not the file.
TEST(RecordingWriter, ALongRecordingStaysExactAndTheWriterKeepsLittle) {
  ScratchDirectory directory;
  const std::string path = directory.path + "/r.ini";
  std::mt19937 random(5);
  RecordingWriter writer;
  std::vector<int> recorded;
  int nextLine = 50001;
  int appendsOnSameFile = 0;
  for (int step = 0; step < 600; ++step) {
    const int what = std::uniform_int_distribution<int>(0, 99)(random);
    if (what < 3 && !recorded.empty()) {
      // Another program: a hand edit (blank lines, blanks around '=', a
      // comment), a changed text, or the file grown at its end.
      std::string bytes = readFileBytes(path);
      if (what == 0) bytes = "; \xB1\xB8\xD7\xA2\r\n\r\n" + bytes + "\r\n";
      if (what == 1) bytes += "[60000]\r\ns = x\r\n";
      if (what == 2) bytes.insert(bytes.find("c=") + 2, "\xD0\xA3");
      writeFileBytes(path, bytes);
      struct timespec times[2] = {{0, UTIME_OMIT}, {1000000 + step, 0}};
      utimensat(AT_FDCWD, path.c_str(), times, 0);
      continue;
    }
    int line;
    std::string speaker = "\xC0\xEE" + std::to_string(step % 7);
    std::string text = "\xC4\xE3" + std::to_string(step);
    if (what < 80 || recorded.empty()) {
      line = nextLine++;
      recorded.push_back(line);
    } else if (what < 88) {
      line = recorded[std::uniform_int_distribution<size_t>(0, recorded.size() - 1)(random)];
    } else if (what < 94) {
      // A line played again with the texts it has: nothing to write.
      line = recorded[std::uniform_int_distribution<size_t>(0, recorded.size() - 1)(random)];
      IniDocument document;
      parseIni(readFileBytes(path), IniEncoding::Gbk, document);
      const IniSection& held = document.sections[findIniSection(document, std::to_string(line))];
      const IniKey* s = findIniKey(document, held, "s");
      const IniKey* c = findIniKey(document, held, "c");
      if (s == nullptr || c == nullptr) continue;
      speaker = s->value;
      text = c->value;
      const ino_t untouched = inodeOf(path);
      EXPECT_EQ(writeRecordingValue(writer, path, std::to_string(line), "s", speaker), RecordingWriteResult::Unchanged);
      EXPECT_EQ(writeRecordingValue(writer, path, std::to_string(line), "c", text), RecordingWriteResult::Unchanged);
      EXPECT_EQ(inodeOf(path), untouched);
      continue;
    } else {
      line = recorded.back();
      speaker.clear();
      text.clear();
    }
    SCOPED_TRACE("step " + std::to_string(step) + " line " + std::to_string(line));
    std::string expected = access(path.c_str(), F_OK) == 0 ? readFileBytes(path) : std::string();
    const ino_t before = inodeOf(path);
    for (const char* key : {"s", "c"}) {
      const std::string& value = key[0] == 's' ? speaker : text;
      IniDocument document;
      parseIni(expected, IniEncoding::Gbk, document);
      if (setIniValue(document, std::to_string(line), key, value).change != IniChange::None) {
        expected = serializeIni(document);
      }
      ASSERT_NE(writeRecordingValue(writer, path, std::to_string(line), key, value), RecordingWriteResult::Failed);
    }
    ASSERT_EQ(readFileBytes(path), expected);
    if (what < 80 && before != 0 && inodeOf(path) == before) ++appendsOnSameFile;
  }
  EXPECT_GT(appendsOnSameFile, 400) << "new lines are appended, not rewritten";
  EXPECT_EQ(writer.index.names.numbers.size(), recorded.size() + 1);  // and [60000]
  EXPECT_TRUE(writer.index.names.others.empty());
  EXPECT_LE(writer.index.lastSection.keys.size(), 2u);
}

// Another program's edit that puts the write time back as it was, as an
// editor that keeps file times or a sync client does.
void editKeepingWriteTime(const std::string& path, const std::string& bytes) {
  struct stat before {};
  stat(path.c_str(), &before);
  writeFileBytes(path, bytes);
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The same evening through the writer's batches: a line's s and c in one
// call or two, several lines at once (a queue that waited), texts with line
// breaks and blanks, hand edits that keep the write time (same size, grown,
// a second header of a number already recorded) and NUL tails left by a
// power loss. After every call the file is the writes applied one by one to
// the file as it was (its NUL tail cut), as the system's writer makes them.
TEST(RecordingWriter, BatchesAndOutsideEditsStayTheWritesInOrder) {
  ScratchDirectory directory;
  const std::string path = directory.path + "/r.ini";
  std::mt19937 random(16);
  auto pick = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
  RecordingWriter writer;
  std::vector<int> recorded;
  int nextLine = 50001;
  int newLineCalls = 0, appended = 0, outsideEdits = 0;
  const char* const kTexts[] = {"\xC4\xE3\xBA\xC3", "two  ", "  lead", "a\r\nb", "x\ry\nz", "", "\xA1\xA1 \x1a",
                                "k=v", "t\r\n[50001]\r\nc=hand"};
  auto text = [&](int step) {
    const int kind = pick(12);
    return kind < 9 ? std::string(kTexts[kind]) + std::to_string(step % 5) : "\xC0\xEE" + std::to_string(step);
  };
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int what = pick(100);
    if (what < 8 && !recorded.empty()) {
      std::string bytes = readFileBytes(path);
      const int number = recorded[static_cast<size_t>(pick(static_cast<int>(recorded.size())))];
      const size_t at = bytes.find("c=");
      if (what == 0 && at != std::string::npos && at + 2 < bytes.size() && bytes[at + 2] != '\r') {
        bytes[at + 2] = bytes[at + 2] == 'Q' ? 'R' : 'Q';  // same size
      } else if (what == 1) {
        bytes += "[60000]\r\ns = x\r\n";
      } else if (what == 2 || what == 3) {
        bytes += "[" + std::to_string(number) + "]\r\nc=hand\r\n";  // a second header of a recorded number
      } else if (what == 4) {
        bytes.insert(0, "; \xB1\xB8\xD7\xA2\r\n\r\n[" + std::to_string(number) + "]\r\ns=top\r\n");
      } else {
        bytes += std::string(static_cast<size_t>(1 + pick(600)), '\0');  // a power loss
      }
      editKeepingWriteTime(path, bytes);
      ++outsideEdits;
      continue;
    }
    // One call: 1 to 4 lines, each its s and c (or only one of them), new or
    // recorded before, withdrawn or with texts.
    std::vector<RecordingWrite> call;
    const int lines = what < 70 ? 1 : 2 + pick(3);
    bool onlyNewLines = true;
    for (int k = 0; k < lines; ++k) {
      int line;
      if (pick(100) < 75 || recorded.empty()) {
        line = nextLine++;
        recorded.push_back(line);
      } else {
        line = recorded[static_cast<size_t>(pick(static_cast<int>(recorded.size())))];
        onlyNewLines = false;
      }
      const bool withdrawn = pick(20) == 0;
      const int keys = pick(8);  // mostly both keys
      if (keys != 0) call.push_back({std::to_string(line), "s", withdrawn ? "" : text(step)});
      if (keys != 1) call.push_back({std::to_string(line), "c", withdrawn ? "" : text(step)});
    }
    const std::string before = access(path.c_str(), F_OK) == 0 ? readFileBytes(path) : std::string();
    const std::string expected =
        iniTextAfterWrites(before.substr(0, lengthWithoutNulTail(before)), IniEncoding::Gbk, call);
    const ino_t inode = inodeOf(path);
    // The writes as one call, or one call per write.
    if (pick(3) == 0) {
      for (const RecordingWrite& write : call) {
        ASSERT_NE(writeRecordingValue(writer, path, write.section, write.key, write.value),
                  RecordingWriteResult::Failed);
      }
    } else {
      size_t applied = 0;
      ASSERT_NE(writeRecordingValues(writer, path, call, applied), RecordingWriteResult::Failed);
      ASSERT_EQ(applied, call.size());
    }
    ASSERT_EQ(readFileBytes(path), expected);
    if (onlyNewLines && before != "") {
      ++newLineCalls;
      if (inodeOf(path) == inode) ++appended;
    }
  }
  std::printf("batches test: %d outside edits, %d of %d calls of new lines appended\n", outsideEdits, appended,
              newLineCalls);
  EXPECT_GT(appended, newLineCalls / 3) << "new lines are appended, not rewritten";
  EXPECT_LE(writer.index.lastSection.keys.size(), 4u);
}

}  // namespace
