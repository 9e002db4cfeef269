// The writer's operations on a file's text against the same operations on a
// document of the whole file (parseIni, setIniValue, serializeIni), which the
// recording writer tests compare with the system's INI writer. Random files
// made of the awkward pieces a hand-edited file can hold, and random writes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "recording/recording_format.h"

namespace {

// Lines a hand-edited file can hold: spaced, empty and unclosed headers, text after a header's
// ']', keys without '=' or with an empty name, a comment, and a lone byte 0x81 that begins a
// two-byte GBK character, including one whose second byte is ']'.
const std::vector<std::string> kPieces = {
    "[1]", "[ 2 ]", "[50001]", "[-1]", "[]", "[a b]", "[A]", "[\x81]", "[a\x81]]", "[7", "[3]x",
    "s=A", " S = B ", "c=\xC4\xE3\xBA\xC3", "c=", "s", "=v", "=w", "k=v=w", "; note", "\x81", "x=\x81",
    "\t\x1a", "c=a\x81]", "S=x ", "s=\xA1\xA1",
};
// Each line gets one of these at random, so a single file mixes CRLF, LF, lone CR and blank lines.
const std::vector<std::string> kBreaks = {"\r\n", "\n", "\r", "\r\n\r\n", "\n\n"};
// Section names to write into, including spaced and other-cased spellings of headers in kPieces,
// an empty name and "9", which no piece holds.
const std::vector<std::string> kSections = {"1", "2", "50001", "-1", " 1 ", "a", "A", "a b", "a\x81]", "", "9",
                                            "3", "\x81"};
const std::vector<std::string> kKeys = {"s", "c", "S", " c ", "", "k", "=", "[x"};
const std::vector<std::string> kValues = {"", "A", "B", " lead", "trail ", "\xC4\xE3", "a\r\nb", "\x81", "v=w",
                                          "A\0B"};

// Builds 0 to 12 random lines; one time in four the text is parsed and serialized again, so tidy
// texts, where iniTextIsNormalized should hold, are tried too.
std::string randomText(std::mt19937& random) {
  std::string text;
  int lines = std::uniform_int_distribution<int>(0, 12)(random);
  for (int i = 0; i < lines; ++i) {
    text += kPieces[std::uniform_int_distribution<size_t>(0, kPieces.size() - 1)(random)];
    text += kBreaks[std::uniform_int_distribution<size_t>(0, kBreaks.size() - 1)(random)];
  }
  // Now and then the tool's own tidy form.
  if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
    IniDocument document;
    parseIni(text, IniEncoding::Gbk, document);
    text = serializeIni(document);
  }
  return text;
}

// Returns a reference into items, so the vector must outlive its use; the callers copy it.
template <typename T>
const T& pick(std::mt19937& random, const std::vector<T>& items) {
  return items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(random)];
}

// For each random file and write, in both encodings, the text-level setter must report the same
// change as setIniValue on the parsed document and, when anything changes, give exactly that
// document serialized.
TEST(RecordingText, SettingAKeyInTheTextGivesWhatTheDocumentGives) {
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    const std::string before = randomText(random);
    const std::string section = pick(random, kSections);
    const std::string key = pick(random, kKeys);
    std::string value = pick(random, kValues);
    if (value == "A") value = std::string("A\0B", 3);  // a NUL ends the text, as for a C string
    for (IniEncoding encoding : {IniEncoding::Gbk, IniEncoding::Utf8}) {
      SCOPED_TRACE("round " + std::to_string(round) + ": [" + section + "] " + key + "=" + value + " in\n" + before);
      IniDocument document;
      parseIni(before, encoding, document);
      // A text counts as normalized exactly when it equals its own parse serialized.
      EXPECT_EQ(iniTextIsNormalized(before, encoding), serializeIni(document) == before);
      IniSetResult expected = setIniValue(document, section, key, value);
      std::string text;
      IniTextSet set = setIniValueInText(before, encoding, section, key, value, text);
      ASSERT_EQ(set.result.change, expected.change);
      if (expected.change == IniChange::None) continue;
      ASSERT_EQ(text, serializeIni(document));
      EXPECT_EQ(set.result.readsBackTheSame, expected.readsBackTheSame);
      // A write lands at the end when it adds a section, or adds a key to the last section; with
      // sections 0 to 2, a key added to section 2 gives 2 + 1 == 3.
      const bool atEnd = expected.change == IniChange::AddedSection ||
                         (expected.change == IniChange::AddedKey && expected.sectionIndex + 1 == document.sections.size());
      ASSERT_EQ(set.atEnd, atEnd);
      if (atEnd) {
        // What is appended is exactly what the whole text gained at its end.
        ASSERT_LE(set.addition.size(), text.size());
        EXPECT_EQ(text.substr(text.size() - set.addition.size()), set.addition);
      }
    }
  }
}

TEST(RecordingText, TheIndexKnowsEverySectionAndTheLastOneWhole) {
  std::mt19937 random(11);
  for (int round = 0; round < 5000; ++round) {
    const std::string text = randomText(random);
    SCOPED_TRACE(text);
    IniDocument document;
    parseIni(text, IniEncoding::Gbk, document);
    IniTextIndex index;
    indexIniText(text, IniEncoding::Gbk, index);
    for (const std::string& name : kSections) {
      const std::string key = iniSectionKey(name, IniEncoding::Gbk);
      // findIniSection gives 0 when nothing matches, index 0 being the text before any header, so
      // a name must be in the index only if its key is nonempty and it matches a real section.
      EXPECT_EQ(hasIniSectionName(index.names, key), !key.empty() && findIniSection(document, name) != 0) << name;
    }
    // Each name's offset is where the text of its first section starts.
    for (size_t i = 1; i < document.sections.size(); ++i) {
      const std::string& name = document.sections[i].name;
      uint64_t offset = 0;
      // Only the first section of each name has an offset; nameless sections and later duplicates
      // are skipped.
      if (name.empty() || findIniSection(document, name) != i) continue;
      ASSERT_TRUE(findIniSectionOffset(index.names, iniSectionKey(name, IniEncoding::Gbk), offset)) << name;
      IniSection first;
      // If no section can be read at the offset, the text must be untidy; in a tidy text the
      // section read there must also serialize as the document's does.
      if (firstIniSection(text.substr(offset), IniEncoding::Gbk, true, first)) {
        EXPECT_EQ(first.name, name);
        if (serializeIni(document) == text) {
          EXPECT_EQ(serializeIniSection(first), serializeIniSection(document.sections[i]));
        }
      } else {
        EXPECT_NE(serializeIni(document), text) << "in a tidy text every section starts at its offset";
      }
    }
    const IniSection& last = document.sections.back();
    EXPECT_EQ(index.lastSection.name, last.name);
    EXPECT_EQ(serializeIniSection(index.lastSection), serializeIniSection(last));
    const size_t lastIndex = document.sections.size() - 1;
    // True only when the last section has a name that no earlier section shares.
    EXPECT_EQ(index.lastSectionIsFirstOfName, !last.name.empty() && findIniSection(document, last.name) == lastIndex);
  }
}

TEST(RecordingText, NumberedNamesAreKeptAsNumbersAndOthersAsText) {
  IniSectionNames names;
  uint64_t offset = 0;
  // Only plain int32 numbers go to names.numbers, kept in order; "007", "+5", "2147483648" and
  // "50001 " stay text, in byte order. The offsets are 0, 10, 20 and so on, so "0" comes at 20 and
  // again at 80.
  for (const char* key : {"50001", "-1", "0", "007", "+5", "2147483648", "a", "50001 ", "0"}) {
    addIniSectionName(names, key, offset);
    offset += 10;
  }
  // An offset beyond 4 GiB still records the name, so hasIniSectionName finds "7", but
  // findIniSectionOffset returns false for it.
  addIniSectionName(names, "7", uint64_t(1) << 32);  // beyond 4 GiB: there, but where is not kept
  std::vector<int32_t> numbers;
  for (const IniNumberedSection& entry : names.numbers) numbers.push_back(entry.number);
  EXPECT_EQ(numbers, (std::vector<int32_t>{-1, 0, 7, 50001}));
  std::vector<std::string> others;
  for (const auto& entry : names.others) others.push_back(entry.first);
  EXPECT_EQ(others, (std::vector<std::string>{"+5", "007", "2147483648", "50001 ", "a"}));
  EXPECT_TRUE(hasIniSectionName(names, "007"));
  EXPECT_TRUE(hasIniSectionName(names, "7"));
  EXPECT_FALSE(hasIniSectionName(names, "50002"));
  // The first offset of a key stays.
  ASSERT_TRUE(findIniSectionOffset(names, "0", offset));
  EXPECT_EQ(offset, 20u);
  ASSERT_TRUE(findIniSectionOffset(names, "a", offset));
  EXPECT_EQ(offset, 60u);
  EXPECT_FALSE(findIniSectionOffset(names, "7", offset));
}

}  // namespace
