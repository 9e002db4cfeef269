// transcript: reading recordings, merging them, the whole script of the line
// table, coverage, the output formats and the errors users will meet. Also
// built into the Windows tests, where the conversions and files are Windows'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "common/gbk_utf8.h"
#include "common/tool_files.h"
#include "common/tool_options.h"
#include "fakes/table_test_files.h"
#include "fakes/tool_usage_cases.h"
#include "transcript/json_text.h"
#include "transcript/line_table.h"
#include "transcript/transcript.h"
#include "transcript/transcript_command.h"
#include "transcript/transcript_program.h"
#include "transcript/transcript_test_files.h"

namespace {

// Reads the sections through the real reader, so tests build recordings the way files hold them. A
// reading problem is reported with EXPECT, not ASSERT: the test goes on with whatever recording
// came back, and the failure still shows.
Recording recordingOf(const std::vector<std::vector<std::string>>& sections) {
  Recording recording;
  EXPECT_EQ(readRecording(recordingFile(sections), recording), RecordingProblem::None);
  return recording;
}

// "line speaker text [status]" of each script line, for compact expectations.
std::vector<std::string> summary(const std::vector<ScriptLine>& lines) {
  std::vector<std::string> out;
  for (const ScriptLine& line : lines) {
    // The status is a C string and may be null. A null status adds nothing, not even a space, so
    // "50002 小童 补上" ends at the text. An empty speaker leaves two spaces, as in "50001  一 not
    // recorded".
    const std::string status = line.status ? std::string(" ") + line.status : "";
    out.push_back(line.line + " " + line.speaker + " " + line.text + status);
  }
  return out;
}

// A line table as tabletool builds one: an int number and a memo text.
std::pair<std::string, std::string> lineTableFiles(const std::vector<std::pair<int32_t, std::string>>& rows) {
  TableImage image;
  // Twelve bytes per record, matching the two declared columns: the int number at byte 4 and the
  // memo field at byte 8.
  image.recordSize = 12;
  image.recordCount = static_cast<int32_t>(rows.size());
  image.columns = {imageColumn("number", kTypeInt, 4), imageColumn("text", kTypeMemo, 8)};
  SideImage side;
  for (const auto& row : rows) {
    // The text goes into the side image as GBK. The index of its first chain is what the memo
    // field of the record holds.
    int32_t first = appendChain(side, gbk(row.second));
    // The inner call places the number in a fresh 12-byte record; the outer one adds the chain
    // index at the memo column's offset.
    image.records += recordWith(12, 8, &first, 4, recordWith(12, 4, &row.first, 4));
  }
  return {tableImageBytes(image), sideImageBytes(side)};
}

// ---- Reading one recording

TEST(Transcript, ReadsSectionsInFileOrderAsAnIniReaderWould) {
  // The hand-edited file has a comment line, a blank line, key case and spaces around "=", and a
  // second "s" key. It also has a section with empty values and a repeated section header that
  // ends with a bare "\n" line end.
  const std::string file =
      "; edited by hand\r\n"
      "[50002]\r\n"
      "s=" + gbk("人") + "\r\n"
      "c=" + gbk("你好") + "\r\n"
      "\r\n"
      "[50001]\r\n"
      "  C = second first  \r\n"   // key case and spaces as a hand edit leaves them
      "S=A\r\n"
      "s=ignored, the first s counts\r\n"
      "[-1]\r\n"
      "s=\r\n"
      "c=\r\n"
      "[50002]\r\n"                 // a reader never looks at a repeated section
      "s=late\n";
  Recording recording;
  ASSERT_EQ(readRecording(file, recording), RecordingProblem::None);
  // There are three lines, not four: the repeated [50002] header adds nothing, and the later
  // "s=late" never replaces "人".
  ASSERT_EQ(recording.lines.size(), 3u);
  EXPECT_EQ(recording.lines[0].section, "50002");
  EXPECT_EQ(recording.lines[0].speaker, "人");
  EXPECT_EQ(recording.lines[0].text, "你好");
  EXPECT_EQ(recording.lines[1].section, "50001");
  EXPECT_EQ(recording.lines[1].speaker, "A");
  // The spaces around the key and the value are trimmed, while the space inside the value stays.
  EXPECT_EQ(recording.lines[1].text, "second first");
  // Section "-1", with both values empty, is still read as a line of its own. Dropping withdrawn
  // lines is left to merging.
  EXPECT_EQ(recording.lines[2].section, "-1");
  EXPECT_EQ(recording.lines[2].speaker, "");
  EXPECT_FALSE(recording.damagedText);
}

TEST(Transcript, ReadsGbkCharactersWholeAndUtf8FilesAsUtf8) {
  // 乚 is 0x81 0x5D: its second byte is ']' but does not close the header.
  Recording recording;
  // A lone "\r" also ends a line here. 0x81 0x5D is read as one GBK character, so the header ends
  // only at the second ']' and becomes "a乚".
  ASSERT_EQ(readRecording("[a\x81]]\rs=\x81]\r[b]\ns=x\n", recording), RecordingProblem::None);
  ASSERT_EQ(recording.lines.size(), 2u);
  EXPECT_EQ(recording.lines[0].section, "a乚");
  EXPECT_EQ(recording.lines[0].speaker, "乚");
  EXPECT_EQ(recording.lines[1].section, "b");

  // With a UTF-8 byte order mark, the bytes are taken as UTF-8 rather than GBK. The mark does not
  // become part of the first section's name.
  ASSERT_EQ(readRecording("\xEF\xBB\xBF[50001]\r\ns=人\r\nc=你好\r\n", recording), RecordingProblem::None);
  // The text format writes "speaker：text" with a full-width colon and one "\n" per line, before
  // any platform line ending is applied.
  EXPECT_EQ(formatScript(mergeRecordings({recording}, LineOrder::Recorded, false), TranscriptFormat::Text, false),
            "人：你好\n");
}

TEST(Transcript, TellsFilesThatAreNoGbkRecordingFromDamagedCharacters) {
  const std::string gbkFile = recordingFile({{"50001", "沈青", "你好"}});
  std::string utf16 = "\xFF\xFE";
  // This builds UTF-16 little-endian from ASCII by putting a zero byte after each character,
  // behind the FF FE mark.
  for (char c : std::string("[50001]\r\n")) utf16 += std::string(1, c) + '\0';
  const struct {
    const char* label;
    std::string bytes;
    RecordingProblem problem;
    bool damaged;
  } cases[] = {
      {"GBK", gbkFile, RecordingProblem::None, false},
      {"empty", "", RecordingProblem::None, false},
      {"a damaged character in GBK text", "[50001]\r\ns=\x81\x7F" + gbk("沈青") + "\r\n", RecordingProblem::None, true},
      {"UTF-8 with a mark and a bad byte", "\xEF\xBB\xBF[50001]\r\ns=\xC3(\r\n", RecordingProblem::None, true},
      {"UTF-16 with a mark", utf16, RecordingProblem::Utf16, false},
      {"UTF-16 big-endian", "\xFE\xFF" + std::string("\0[", 2), RecordingProblem::Utf16, false},
      {"UTF-16 without a mark", utf16.substr(2), RecordingProblem::NulBytes, false},
      {"binary", std::string("WEDB\0\0\1\0", 8) + gbkFile, RecordingProblem::NulBytes, false},
      {"NULs before the end", gbkFile + std::string(3, '\0') + "[50002]\r\n", RecordingProblem::NulBytes, false},
      {"UTF-8 without a mark", "[50001]\r\ns=沈青\r\nc=雨下得这么大。\r\n", RecordingProblem::Utf8WithoutMark, false},
      {"text without sections", "50001\tsome line\r\n", RecordingProblem::NoSections, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Recording recording;
    // Each case checks both the problem returned and the damaged-text flag, on a fresh Recording.
    EXPECT_EQ(readRecording(c.bytes, recording), c.problem);
    EXPECT_EQ(recording.damagedText, c.damaged);
  }
  // A lead byte without its trail byte: the rest of the text still converts.
  Recording recording;
  // 0x81 is a lead byte but the space is no valid trail byte. The return value is ignored here
  // because the problem stays None; only the damage flag is looked at.
  readRecording("[50001]\r\ns=\x81 x\r\nc=" + gbk("你好") + "\r\n", recording);
  EXPECT_TRUE(recording.damagedText);
  // The damage stays inside the one value: the next key still converts whole.
  EXPECT_EQ(recording.lines[0].text, "你好");
#ifndef _WIN32
  // Away from Windows, the bad lead byte becomes U+FFFD and the space after it is kept. On Windows
  // the system conversion decides, so the test does not check it.
  EXPECT_EQ(recording.lines[0].speaker, "\xEF\xBF\xBD x") << "shown as U+FFFD";
#endif
}

TEST(Transcript, ANulTailLeftByAPowerLossIsReadWithoutIt) {
  const std::string file = recordingFile({{"50001", "沈青", "你好"}, {"50002", "旁白", "雨"}});
  // Whole lines, then a line the zeros cut short, then only zeros.
  for (const std::string& bytes : {file + std::string(4096, '\0'), file + "[500" + std::string(7, '\0'),
                                   std::string(512, '\0')}) {
    Recording recording;
    ASSERT_EQ(readRecording(bytes, recording), RecordingProblem::None);
    // Every shape reads as no problem with the cut flag set. That includes the all-zero file,
    // which yields no lines.
    EXPECT_TRUE(recording.nulTailCut);
    // The first byte tells the all-zero case apart from the two that keep both whole lines.
    EXPECT_EQ(recording.lines.size(), bytes[0] == '\0' ? 0u : 2u);
    if (bytes[0] != '\0') {
      EXPECT_EQ(recording.lines[1].text, "雨");
    }
  }
  Recording recording;
  ASSERT_EQ(readRecording(file, recording), RecordingProblem::None);
  // A file without zeros never sets the cut flag.
  EXPECT_FALSE(recording.nulTailCut);
}

// ---- Merging

TEST(Transcript, MergesOneLinePerNumberTheLaterFileWinningButNeverByAWithdrawnLine) {
  // The number 50002 is withdrawn in the first file and recorded in the second; 50009 is withdrawn
  // in both.
  const Recording first = recordingOf({
      {"50003", "沈青", "第一次"},
      {"50001", "陆鸣", "早"},
      {"50002", "", ""},          // withdrawn here, recorded later
      {"50009", "", ""},          // withdrawn everywhere
  });
  const Recording second = recordingOf({
      {"50005", "掌柜", "新的"},
      {"50003", "沈青", "第二次"},  // recorded again: the later file wins
      {"50001", "", ""},          // withdrawn later: the earlier line stays
      {"050002", "小童", "补上"},  // the same number, written by hand
      {"50009", "", ""},
  });
  // Recorded order is the order in which a number first appears across the files. 50002 keeps the
  // place of its withdrawn first entry, and 50005, new in the second file, comes last. "050002"
  // merges with 50002 as the same number, and 50009 is dropped.
  EXPECT_EQ(summary(mergeRecordings({first, second}, LineOrder::Recorded, false)),
            (std::vector<std::string>{"50003 沈青 第二次", "50001 陆鸣 早", "50002 小童 补上", "50005 掌柜 新的"}));
  // The third argument keeps lines withdrawn everywhere, so 50009 comes back with an empty speaker
  // and text, sorted in among the numbers.
  EXPECT_EQ(summary(mergeRecordings({first, second}, LineOrder::Number, true)),
            (std::vector<std::string>{"50001 陆鸣 早", "50002 小童 补上", "50003 沈青 第二次", "50005 掌柜 新的",
                                      "50009  "}));
  // Given the other way round, the first file's texts win.
  EXPECT_EQ(summary(mergeRecordings({second, first}, LineOrder::Recorded, false)),
            (std::vector<std::string>{"50005 掌柜 新的", "50003 沈青 第一次", "50001 陆鸣 早", "50002 小童 补上"}));

  // Sections whose names are no numbers keep their recorded order after the
  // numbers; their names match as an INI reader's do.
  const Recording named = recordingOf({{"note", "a", "1"}, {"50000", "b", "2"}});
  const Recording renamed = recordingOf({{"NOTE", "c", "3"}});
  // "NOTE" matches "note" without regard to case. The later text "c 3" wins, but the line keeps
  // the name first seen, and it sorts after all the numbers.
  EXPECT_EQ(summary(mergeRecordings({named, renamed, first}, LineOrder::Number, false)),
            (std::vector<std::string>{"50000 b 2", "50001 陆鸣 早", "50003 沈青 第一次", "note c 3"}));
}

// ---- Formats

TEST(Transcript, WritesEachFormatInUtf8) {
  std::vector<ScriptLine> lines(3);
  // The second and third fields are a flag and the number. When the flag is false, as for "x\"1",
  // JSON writes the line as a string rather than a number.
  lines[0] = {"50001", true, 50001, "人", "你好", "recorded"};
  lines[1] = {"50002", true, 50002, "", "", "not recorded"};                    // kept with --keep-blank
  lines[2] = {"x\"1", false, 0, "", "a \"quoted\", | line", "not in table"};  // no speaker: still a line
  const struct {
    TranscriptFormat format;
    bool withStatus;
    std::string expected;
  } cases[] = {
      {TranscriptFormat::Text, false, "人：你好\n：\n：a \"quoted\", | line\n"},
      {TranscriptFormat::Csv, false,
       "line,speaker,text\r\n50001,人,你好\r\n50002,,\r\n\"x\"\"1\",,\"a \"\"quoted\"\", | line\"\r\n"},
      {TranscriptFormat::Csv, true,
       "line,speaker,text,status\r\n50001,人,你好,recorded\r\n50002,,,not recorded\r\n"
       "\"x\"\"1\",,\"a \"\"quoted\"\", | line\",not in table\r\n"},
      {TranscriptFormat::Json, false,
       "[\n  {\"line\": 50001, \"speaker\": \"人\", \"text\": \"你好\"},\n"
       "  {\"line\": 50002, \"speaker\": \"\", \"text\": \"\"},\n"
       "  {\"line\": \"x\\\"1\", \"speaker\": \"\", \"text\": \"a \\\"quoted\\\", | line\"}\n]\n"},
      {TranscriptFormat::Json, true,
       "[\n  {\"line\": 50001, \"speaker\": \"人\", \"text\": \"你好\", \"status\": \"recorded\"},\n"
       "  {\"line\": 50002, \"speaker\": \"\", \"text\": \"\", \"status\": \"not recorded\"},\n"
       "  {\"line\": \"x\\\"1\", \"speaker\": \"\", \"text\": \"a \\\"quoted\\\", | line\", \"status\": \"not in "
       "table\"}\n]\n"},
      {TranscriptFormat::Markdown, true,
       "| line | speaker | text | status |\n|---:|---|---|---|\n| 50001 | 人 | 你好 | recorded |\n"
       "| 50002 |  |  | not recorded |\n| x\"1 |  | a \"quoted\", \\| line | not in table |\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatScript(lines, c.format, c.withStatus), c.expected)
        << static_cast<int>(c.format) << " status " << c.withStatus;
  }
  // An empty script in JSON is still a valid array.
  EXPECT_EQ(formatScript({}, TranscriptFormat::Json, false), "[]\n");
}

TEST(Transcript, PoEntriesHoldTheNumberTheSpeakerAndTheEscapedLine) {
  std::vector<ScriptLine> lines(3);
  // The literal is split after "\x01" so that the "1" is not read as part of the hex escape. The
  // text ends with the control characters the PO writer must escape.
  lines[0] = {"50001", true, 50001, "沈青", "说\"走\"\\\t\x01" "1\r", nullptr};
  // This line is empty, so no PO entry is written for it.
  lines[1] = {"50002", true, 50002, "", "", nullptr};  // nothing to translate
  lines[2] = {"50003", true, 50003, "旁\n白", "第一行\n第二行\n", nullptr};
  const std::string po = formatScript(lines, TranscriptFormat::Po, false);
  // The part before the first blank line is the header, and it must begin with the empty msgid and
  // msgstr pair.
  EXPECT_EQ(po.substr(0, po.find("\n\n") + 2).find("msgid \"\"\nmsgstr \"\"\n"), 0u) << po;
  EXPECT_NE(po.find("\"Content-Type: text/plain; charset=UTF-8\\n\"\n"), std::string::npos);
  // After the header, each entry carries the speaker as a "#." comment with its newline turned
  // into a space, and the number as msgctxt. Control bytes are octal, so 0x01 is "\001". Text with
  // newlines is split into one string per line after an empty msgid "".
  EXPECT_EQ(po.substr(po.find("\n\n")),
            "\n\n#. 沈青\nmsgctxt \"50001\"\nmsgid \"说\\\"走\\\"\\\\\\t\\0011\\r\"\nmsgstr \"\"\n"
            "\n#. 旁 白\nmsgctxt \"50003\"\nmsgid \"\"\n\"第一行\\n\"\n\"第二行\\n\"\nmsgstr \"\"\n");
}

// ---- The whole script and coverage, through the line table

TEST(Transcript, WholeScriptTakesTheFirstRecordOfANumberAndTheRecordingsSpeakers) {
  // Record order, not number order; 50002 twice (a search from record 1 finds
  // the first); numbers up to 50000 are no lines the tool records.
  auto files = lineTableFiles({{1, "（此句未收录）"}, {50003, "三"}, {50002, "二"}, {50000, "零"},
                               {50002, "二（后来的）"}, {50001, "一"}});
  LineTable table;
  // A zero result means the table opened; other values are the table's error codes seen later,
  // such as -22.
  ASSERT_EQ(readLineTable("lines.dat", files.first, files.second, table), 0);
  // Of the six records, 1 and 50000 are not lines the tool records, and the second 50002 is passed
  // over, which leaves 50001, 50002 and 50003.
  ASSERT_EQ(table.lines.size(), 3u);
  EXPECT_TRUE(table.repairs.empty());

  const Recording night = recordingOf({{"50003", "沈青", "录下的"}, {"50099", "旁白", "表外"}, {"50001", "", ""}});
  const std::vector<ScriptLine> merged = mergeRecordings({night}, LineOrder::Recorded, false);
  // The table gives the text and the order by number; the recording gives the speaker. 50003 shows
  // "三", not "录下的". The withdrawn 50001 counts as not recorded, and 50099, found only in the
  // recording, comes last with its own text.
  EXPECT_EQ(summary(wholeScript(table, merged)),
            (std::vector<std::string>{"50001  一 not recorded", "50002  二 not recorded",
                                      "50003 沈青 三 recorded", "50099 旁白 表外 not in table"}));

  // Keys stored as doubles match within 1e-7, as the tool's searches do.
  TableImage image;
  image.recordSize = 20;
  // This is a 20-byte record: a double key of 8 bytes at offset 4 and a text field of 8 bytes at
  // offset 12. Having no memo column, it needs no side file, hence the empty side bytes.
  image.columns = {imageColumn("number", kTypeDouble, 4), imageColumn("text", kTypeText, 12, 8)};
  const std::pair<double, std::string> rows[] = {
      {50001.00000005, "first"}, {50002.5, "half"}, {50001.0, "second"}, {50003.0000002, "far"}};
  for (const auto& row : rows) {
    image.records += recordWith(20, 12, row.second.data(), row.second.size(), recordWith(20, 4, &row.first, 8));
    ++image.recordCount;
  }
  ASSERT_EQ(readLineTable("doubles.dat", tableImageBytes(image), "", table), 0);
  ASSERT_EQ(table.lines.size(), 1u);
  EXPECT_EQ(table.lines[0].number, 50001);
  // Only the first record of 50001 counts, so its text is "first", not "second".
  EXPECT_EQ(table.lines[0].text, "first");
}

TEST(Transcript, CoverageGivesRunsOfUnrecordedTableNumbers) {
  // 50004 is no table number: 50003, 50005 and 50006 are consecutive in it.
  auto files = lineTableFiles({{50010, "j"}, {50001, "a"}, {50002, "b"}, {50003, "c"}, {50005, "e"},
                               {50006, "f"}, {50002, "b again"}, {50011, "k"}});
  LineTable table;
  ASSERT_EQ(readLineTable("lines.dat", files.first, files.second, table), 0);
  const Recording first = recordingOf({{"50002", "A", "b"}, {"50005", "", ""}, {"50120", "B", "x"}});
  const Recording second = recordingOf({{"50010", "C", "j"}, {"50100", "D", "y"}, {"50101", "", ""}, {"7", "E", "z"}});
  const Coverage coverage = measureCoverage(table, mergeRecordings({first, second}, LineOrder::Recorded, false));
  // There are seven distinct table numbers, the repeated 50002 counted once.
  EXPECT_EQ(coverage.tableLines, 7);
  // Only 50002 and 50010 are both in the table and recorded with text. The withdrawn 50005 does
  // not count, and 7 is no line number at all.
  EXPECT_EQ(coverage.recorded, 2);
  EXPECT_EQ(coverage.missing,
            (std::vector<std::pair<int32_t, int32_t>>{{50001, 50001}, {50003, 50006}, {50011, 50011}}));
  // Numbers missing from the table are listed sorted. The withdrawn 50101 is not among them.
  EXPECT_EQ(coverage.notInTable, (std::vector<int32_t>{50100, 50120}));

  const std::string json = formatCoverage(coverage, "lines.dat", TranscriptFormat::Json);
  EXPECT_EQ(json,
            "{\n  \"table_lines\": 7,\n  \"recorded\": 2,\n"
            "  \"missing\": [[50001, 50001], [50003, 50006], [50011, 50011]],\n"
            "  \"not_in_table\": [50100, 50120]\n}\n");
  // The checker parses without throwing, so bad JSON shows up as a discarded value rather than an
  // exception.
  JsonValue parsed = JsonValue::parse(json, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded());
  EXPECT_EQ(parsed.size(), 4u);

  EXPECT_EQ(formatCoverage(coverage, "lines.dat", TranscriptFormat::Text),
            "lines.dat: the recordings hold 2 of its 7 lines (28.5%).\n"
            "Missing 5 lines, in 3 stretches to play again:\n  50001\n  50003-50006\n  50011\n"
            "Recorded, but not in the table: 2 lines (50100, 50120).\n");
  Coverage whole;
  whole.tableLines = whole.recorded = 3;
  EXPECT_EQ(formatCoverage(whole, "t", TranscriptFormat::Text),
            "t: the recordings hold 3 of its 3 lines (100.0%).\nNothing is missing.\n");
  // An empty coverage still writes all four keys, with empty arrays.
  EXPECT_EQ(formatCoverage(Coverage(), "t", TranscriptFormat::Json),
            "{\n  \"table_lines\": 0,\n  \"recorded\": 0,\n  \"missing\": [],\n  \"not_in_table\": []\n}\n");
}

// ---- Files another program holds for a moment

int triesInUse = 0;  // how many more reads the scripted reader refuses

ToolFileRead inUseForAWhile(const std::string&, std::string& bytes) {
  // The post-decrement refuses exactly triesInUse reads, so a count of 3 gives three InUse answers
  // before the fourth read succeeds.
  if (triesInUse-- > 0) return ToolFileRead::InUse;
  bytes = "read";
  return ToolFileRead::Read;
}

TEST(Transcript, ReadsAFileOnceAnotherProgramLetsGoOfIt) {
  std::string bytes;
  triesInUse = 3;
  EXPECT_EQ(readToolFileWaiting("lines.dat", bytes, inUseForAWhile), ToolFileRead::Read);
  EXPECT_EQ(bytes, "read");
  triesInUse = 1000000;  // never lets go: given up after a while
  EXPECT_EQ(readToolFileWaiting("lines.dat", bytes, inUseForAWhile), ToolFileRead::InUse);
  // The waiting reader gives up on its own; it must have tried more than the three times the first
  // case needed.
  EXPECT_GT(1000000 - triesInUse, 3);
}

// ---- The command, over files

class TranscriptCommandTest : public TableFilesTest {
 protected:
  int run(const std::vector<std::string>& args) {
    // Both streams are cleared so that each assertion sees only this run's output.
    out.clear();
    err.clear();
    return runTranscript(args, out, err, language);
  }
  void writeLineTable(const std::string& name, const std::vector<std::pair<int32_t, std::string>>& rows) {
    auto files = lineTableFiles(rows);
    write(name + ".dat", files.first);
    // The side file takes the table's base name with an .EDT extension, as the table reader looks
    // for it.
    write(name + ".EDT", files.second);
  }
  std::string out, err;
  ToolLanguage language = ToolLanguage::English;
};

TEST_F(TranscriptCommandTest, ListsTheWholeScriptWithoutChangingTheTable) {
  writeLineTable("lines", {{50001, "一"}, {50002, "二"}, {50003, "三"}});
  write("a.ini", recordingFile({{"50002", "沈青", "二"}, {"50007", "旁白", "七"}}));
  // Opening repairs a table whose count is larger than the records present:
  // the listing reads it as repaired and leaves the file alone.
  std::string damaged = readFileBytes(path("lines.dat"));
  // This overwrites the stored record count, at byte 16, with 5 while only three records are
  // present.
  putInt32(damaged, 16, 5);
  write("lines.dat", damaged);

  ASSERT_EQ(run({path("a.ini"), "--table", path("lines.dat"), "--format", "csv", "--no-bom"}), 0) << err;
  // In whole-script order, the line missing from the table, 50007, comes last with its recorded
  // text.
  EXPECT_EQ(out,
            "line,speaker,text,status\r\n50001,,一,not recorded\r\n50002,沈青,二,recorded\r\n"
            "50003,,三,not recorded\r\n50007,旁白,七,not in table\r\n");
  // The repair is reported on standard error, yet the run still returns 0.
  EXPECT_NE(err.find("record count 5 -> 3"), std::string::npos) << err;
  // Reading must not write the repair back: the file's bytes are left exactly as they were.
  EXPECT_EQ(readFileBytes(path("lines.dat")), damaged);

  // Coverage needs no recording. With none given, all three table lines form the single missing
  // run 50001 to 50003.
  ASSERT_EQ(run({"--table", path("lines.dat"), "--coverage", "--format", "json"}), 0) << err;
  EXPECT_NE(out.find("\"missing\": [[50001, 50003]]"), std::string::npos) << out;
}

#ifdef _WIN32
// On Windows the text formats end their lines as the system's own text files do.
const std::string kLineEnd = "\r\n";  // as Windows' own text files
#else
const std::string kLineEnd = "\n";
#endif

TEST_F(TranscriptCommandTest, WritesItsFormatsAsWindowsProgramsReadThem) {
  write("a.ini", recordingFile({{"50001", "沈青", "一"}, {"50002", "旁白", "二"}}));
  const std::string csv = "line,speaker,text\r\n50001,沈青,一\r\n50002,旁白,二\r\n";
  const struct {
    std::vector<std::string> options;
    std::string expected;
  } cases[] = {
      {{}, "沈青：一" + kLineEnd + "旁白：二" + kLineEnd},
      {{"--format", "csv"}, "\xEF\xBB\xBF" + csv},  // Excel reads it as UTF-8
      {{"--format", "csv", "--no-bom"}, csv},
      {{"--format", "markdown"}, "| line | speaker | text |" + kLineEnd + "|---:|---|---|" + kLineEnd +
                                     "| 50001 | 沈青 | 一 |" + kLineEnd + "| 50002 | 旁白 | 二 |" + kLineEnd},
      {{"--format", "json"},
       "[\n  {\"line\": 50001, \"speaker\": \"沈青\", \"text\": \"一\"},\n"
       "  {\"line\": 50002, \"speaker\": \"旁白\", \"text\": \"二\"}\n]\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {path("a.ini")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(run(args), 0) << err;
    EXPECT_EQ(out, c.expected);
  }
  ASSERT_EQ(run({path("a.ini"), "--format", "po"}), 0) << err;
  std::string lfOnly = out;
  lfOnly.erase(std::remove(lfOnly.begin(), lfOnly.end(), '\r'), lfOnly.end());
  // The PO file must not mix line ends. With the "\r" removed, adding CR LF back must give the
  // same bytes on Windows, and on other systems there must be no "\r" at all.
  EXPECT_EQ(out, kLineEnd == "\n" ? lfOnly : withCrLf(lfOnly)) << "every line of the PO file ends the same way";
  // withCrLf leaves an existing "\r\n" alone and adds "\r" only before a bare "\n".
  EXPECT_EQ(withCrLf("a\nb\r\n\nc"), "a\r\nb\r\n\r\nc");
}

TEST_F(TranscriptCommandTest, EachErrorIsOneMessageNamingTheFileWithNothingOnStandardOutput) {
  writeLineTable("lines", {{50001, "一"}});
  write("good.ini", recordingFile({{"50001", "沈青", "一"}}));
  write("utf16.ini", std::string("\xFF\xFE[\0", 4));
  write("bad.dat", "WEDB but nothing a table needs");
  // This is a copy of a good table with no .EDT beside it under its new name.
  write("noside.dat", readFileBytes(path("lines.dat")));
  const struct {
    const char* label;
    std::vector<std::string> args;
    std::string file;
    std::string reason;
  } cases[] = {
      {"missing recording", {path("good.ini"), path("gone.ini")}, "gone.ini", "no such file"},
      {"recording in UTF-16", {path("good.ini"), path("utf16.ini")}, "utf16.ini", "UTF-16"},
      {"recording is a folder", {dir_}, dir_, "cannot be read"},
      {"missing table", {path("good.ini"), "--table", path("gone.dat")}, "gone.dat", "-3 no such file"},
      {"damaged table", {path("good.ini"), "--table", path("bad.dat")}, "bad.dat", "-22 not a table"},
      {"table without its side file", {"--table", path("noside.dat"), "--coverage"}, "noside.dat", "-35 side file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(run(c.args), 1);
    EXPECT_EQ(out, "");
    // Each failure is exactly one line on standard error, however deep the cause lies.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The file named must be followed by ": ", so the message leads with the file it is about.
    EXPECT_NE(err.find(c.file + ": "), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
  }
  language = ToolLanguage::Chinese;
  EXPECT_EQ(run({path("good.ini"), "--table", path("bad.dat")}), 1);
  // The Chinese message uses a full-width colon and translates the table's reason, while keeping
  // its error code.
  EXPECT_NE(err.find("bad.dat：对白表打不开：-22 不是编号表，或文件已损坏"), std::string::npos) << err;
}

TEST_F(TranscriptCommandTest, ANulTailIsLeftOutWithOneWarningInTheUsersLanguage) {
  write("a.ini", recordingFile({{"50001", "沈青", "一"}}) + std::string(100, '\0'));
  for (ToolLanguage l : {ToolLanguage::English, ToolLanguage::Chinese}) {
    language = l;
    ASSERT_EQ(run({path("a.ini")}), 0) << err;
    // The cut tail changes nothing on standard output; only the warning shows it.
    EXPECT_EQ(out, "沈青：一" + kLineEnd);
    // The warning names the file as pathForDisplay shows it, with the program name and a colon
    // that is full-width in Chinese.
    EXPECT_EQ(err, "transcript" + std::string(l == ToolLanguage::English ? ": " : "：") + pathForDisplay(path("a.ini")) +
                       (l == ToolLanguage::English ? ": ends in NUL bytes (left by a power loss); read without them\n"
                                                   : "：结尾有 NUL 字节（断电留下的），已略过\n"));
  }
}

TEST_F(TranscriptCommandTest, UsageErrorsNameTheWrongArgumentInTheUsersLanguage) {
  write("good.ini", recordingFile({{"50001", "沈青", "一"}}));
  const std::string good = path("good.ini");
  expectUsageErrors("transcript", {
      {{good, "--frobnicate"}, "unknown option --frobnicate", "未知的选项 --frobnicate"},
      {{good, "--table"}, "option --table needs a value", "选项 --table 后面缺少取值"},
      {{good, "--table", "a.dat", "--table", "b.dat"}, "option --table given more than once", "选项 --table 只能给一次"},
      {{good, "--order", "time"}, "option --order takes recorded|number, not \"time\"", "“time”"},
      {{good, "--format=xml"}, "option --format takes text|csv|json|markdown|po|html, not \"xml\"", "“xml”"},
      {{"--keep-blank"}, "no recording given", "没有给出记录文件"},
      {{good, "--coverage"}, "--coverage needs --table", "--coverage 要和 --table 一起用"},
      {{good, "--table", path("lines.dat"), "--coverage", "--format", "csv"}, "--coverage writes text or json only",
       "--coverage 只能输出 text 或 json"},
      {{good, "--table", path("lines.dat"), "--coverage", "--format", "html"}, "--coverage writes text or json only",
       "--coverage 只能输出 text 或 json"},
      {{good, "--current", "now.txt"}, "--from-start, --clipboard and --current go with --follow",
       "--from-start、--clipboard 和 --current 要和 --follow 一起用"},
      {{"--follow", good, good}, "--follow follows one recording", "--follow 只跟随一个记录文件"},
      {{"--follow", good, "--order", "number"},
       "--follow prints each line as text: no --table, --coverage, --keep-blank, --format or --order with it",
       "--follow 逐句输出文字：不能再加 --table、--coverage、--keep-blank、--format 或 --order"},
  }, [](const std::vector<std::string>& args, ToolLanguage l, std::string& out, std::string& err) {
    // The shared helper runs each case in both languages and checks the English message and the
    // Chinese fragment.
    return runTranscript(args, out, err, l);
  });
  // Without arguments, the usage itself.
  language = ToolLanguage::English;
  // With no arguments at all, the usage is a usage error with status 2, and it goes to standard
  // error.
  EXPECT_EQ(run({}), 2);
  EXPECT_EQ(err.find("usage: transcript RECORDING.ini..."), 0u) << err;
}

TEST_F(TranscriptCommandTest, HelpAndVersionGoToStandardOutput) {
  for (ToolLanguage l : {ToolLanguage::English, ToolLanguage::Chinese}) {
    language = l;
    ASSERT_EQ(run({"--help"}), 0);
    // Help asked for is no error, so standard error stays empty.
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.find(l == ToolLanguage::Chinese ? "用法：transcript" : "usage: transcript"), 0u) << out;
    // Every option in the usage, every line within 80 columns.
    for (const char* option : {"--format", "--order", "--keep-blank", "--table", "--coverage", "--follow",
                               "--from-start", "--clipboard", "--current", "--help", "--version"}) {
      // Each option has to appear indented by two spaces, which sets the option lists apart from
      // the prose that merely names them.
      EXPECT_NE(out.find(std::string("  ") + option), std::string::npos) << option;
    }
    for (size_t at = 0, end; at < out.size(); at = end + 1) {
      end = out.find('\n', at);
      // Width is measured with displayWidth, so each Chinese character counts as two columns
      // toward the 80.
      EXPECT_LE(displayWidth(out.substr(at, end - at)), 80u) << out.substr(at, end - at);
    }
    // -h anywhere, even after a path, prints the help and returns 0 without reading the recording.
    ASSERT_EQ(run({path("any.ini"), "-h"}), 0);
    EXPECT_NE(out.find("--version"), std::string::npos);
  }
  ASSERT_EQ(run({"--version"}), 0);
  EXPECT_EQ(out, std::string("transcript ") + toolVersion() + "\n");
}

// ---- The program: from a command line, or started from Explorer

// The system the program sees, scripted: whether it was started on its own
// console, what it writes and the message box it shows.
struct ScriptedSystem {
  // TranscriptSystem holds plain function pointers, so the scripted lambdas cannot capture
  // anything. The state they touch lives in this one global, which runProgram resets.
  bool alone = false;
  std::string out, err, box;
  int boxes = 0;
  bool boxIsFailure = false;
};
ScriptedSystem scripted;

TranscriptSystem scriptedSystem() {
  TranscriptSystem system;
  system.startedOnItsOwnConsole = [] { return scripted.alone; };
  system.write = [](ToolStream stream, const std::string& text) {
    (stream == ToolStream::Out ? scripted.out : scripted.err) += text;
    // Writing always succeeds here, so the program's fallback for a failed write is not reached by
    // these tests.
    return true;
  };
  system.showMessage = [](const std::string& title, const std::string& text, bool failure) {
    // Every box must carry the program's title, kTranscriptBoxTitle.
    EXPECT_EQ(title, "transcript");
    scripted.box = text;
    scripted.boxIsFailure = failure;
    ++scripted.boxes;
  };
  system.language = ToolLanguage::English;
  return system;
}

class TranscriptProgramTest : public TranscriptCommandTest {
 protected:
  int runProgram(bool alone, const std::vector<std::string>& args) {
    // A fresh script for each run, so box counts and output never carry over from an earlier run.
    scripted = ScriptedSystem();
    scripted.alone = alone;
    return runTranscriptProgram(args, scriptedSystem());
  }
};

TEST_F(TranscriptProgramTest, DroppedRecordingsBecomeTextAndCsvBesideTheFirstAndABoxNamesThem) {
  const std::string first = write("night-1.ini", recordingFile({{"50001", "沈青", "一"}, {"50002", "陆鸣", "二"}}));
  const std::string second = write("night-2.ini", recordingFile({{"50002", "陆鸣", "二（重录）"}, {"50003", "", ""}}));
  // On its own console with paths only, the program takes the drop path and returns 0 once both
  // files are written.
  ASSERT_EQ(runProgram(true, {first, second}), 0) << scripted.box;
  // Merged as the command line merges them; Notepad's and Excel's forms.
  EXPECT_EQ(readFileBytes(path("night-1.txt")), "\xEF\xBB\xBF沈青：一\r\n陆鸣：二（重录）\r\n");
  EXPECT_EQ(readFileBytes(path("night-1.csv")),
            "\xEF\xBB\xBFline,speaker,text\r\n50001,沈青,一\r\n50002,陆鸣,二（重录）\r\n");
  EXPECT_EQ(scripted.boxes, 1);
  EXPECT_FALSE(scripted.boxIsFailure);
  EXPECT_EQ(scripted.box.find("已写出：\n" + pathForDisplay(path("night-1.txt")) + "\n" +
                              pathForDisplay(path("night-1.csv"))),
            0u)
      << scripted.box;
  // With two files dropped, the box adds how many recordings were merged.
  EXPECT_NE(scripted.box.find("2 个记录文件"), std::string::npos) << scripted.box;
  EXPECT_EQ(scripted.out + scripted.err, "");

  // Typed on a console of its own (a Unix terminal under Wine), with an
  // option: the command line's output, no box, no files.
  removeToolFile(path("night-1.txt"));
  // Any argument beginning with '-' makes the command line typed, even on a console of its own.
  // Only the first recording is read here, so 50002 keeps "二".
  ASSERT_EQ(runProgram(true, {first, "--format", "text"}), 0);
  EXPECT_EQ(scripted.boxes, 0);
  EXPECT_EQ(scripted.out, "沈青：一" + kLineEnd + "陆鸣：二" + kLineEnd);
  // From a command prompt: the same without options.
  ASSERT_EQ(runProgram(false, {first}), 0);
  EXPECT_EQ(scripted.boxes, 0);
  EXPECT_EQ(scripted.out, "沈青：一" + kLineEnd + "陆鸣：二" + kLineEnd);
  EXPECT_FALSE(std::filesystem::exists(path("night-1.txt")));
}

TEST_F(TranscriptProgramTest, ADropThatCannotBeConvertedSaysWhyInABoxAndWritesNothing) {
  const std::string good = write("good.ini", recordingFile({{"50001", "沈青", "一"}}));
  const std::string utf16 = write("utf16.ini", std::string("\xFF\xFE[\0", 4));
  const std::string notes = write("notes.txt", "mine");
  const struct {
    const char* label;
    std::vector<std::string> dropped;
    std::string says;
  } cases[] = {
      {"a recording saved as UTF-16", {good, utf16}, "没有转换，因为：\n" + pathForDisplay(utf16) + "：存成了 UTF-16"},
      {"a file that is gone", {path("gone.ini")}, "没有转换，因为：\n" + pathForDisplay(path("gone.ini")) + "：文件不存在"},
      {"a text file the result would replace", {notes}, "没有转换：结果会覆盖拖入的文件\n" + pathForDisplay(notes)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(runProgram(true, c.dropped), 1);
    EXPECT_EQ(scripted.boxes, 1);
    EXPECT_TRUE(scripted.boxIsFailure);
    EXPECT_EQ(scripted.box.find(c.says), 0u) << scripted.box;
    // No failure leaves a result behind, not even the half written for the good recording.
    EXPECT_FALSE(std::filesystem::exists(path("good.txt")));
    EXPECT_FALSE(std::filesystem::exists(path("gone.csv")));
  }
  // The refused drop leaves the user's own file untouched.
  EXPECT_EQ(readFileBytes(notes), "mine");

  // A double-click, nothing dropped: how to use it, instead of a flash.
  EXPECT_EQ(runProgram(true, {}), 2);
  EXPECT_FALSE(scripted.boxIsFailure);
  EXPECT_NE(scripted.box.find("把一个或几个记录文件拖到 transcript.exe 上"), std::string::npos) << scripted.box;
  EXPECT_EQ(scripted.out + scripted.err, "");
}

#ifndef _WIN32
// gettext's own checker (Debian's gettext) accepts the PO file, header and
// escapes included.
TEST_F(TranscriptCommandTest, MsgfmtAcceptsThePoFile) {
  // The table texts hold quotes, a newline, a tab, a backslash and printf-like "%s %d". 50004 has
  // empty text.
  writeLineTable("lines", {{50001, "雨下得这么大，\"今晚\"怕是走不了了。"}, {50002, "第一行\n第二行"},
                           {50003, "tab\tback\\slash %s %d"}, {50004, ""}});
  // 50001 is recorded, so it takes the table's text. 50009 adds an entry that is not in the table.
  write("a.ini", recordingFile({{"50001", "沈青", "x"}, {"50009", "旁白", "表外的一句"}}));
  ASSERT_EQ(run({path("a.ini"), "--table", path("lines.dat"), "--format", "po"}), 0) << err;
  write("script.po", out);
  // msgfmt's diagnostics go to a log, so that a failure can show them.
  const std::string command = "msgfmt --check -o " + path("script.mo") + " " + path("script.po") + " 2>" +
                              path("msgfmt.log");
  EXPECT_EQ(std::system(command.c_str()), 0) << readFileBytes(path("msgfmt.log"));
  // A zero exit is not enough: the log must not mention any error.
  EXPECT_EQ(readFileBytes(path("msgfmt.log")).find("error"), std::string::npos) << readFileBytes(path("msgfmt.log"));
}
#endif

}  // namespace
