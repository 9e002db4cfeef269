#include "recording/recording_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

bool isGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

bool isGbkTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

// Length of the character starting at `at`: a GBK lead byte and a trail byte
// make one character. A lead byte without a trail byte stands alone, so a
// damaged character never swallows the line break or '=' after it.
size_t characterLength(const std::string& text, size_t at, IniEncoding encoding) {
  if (encoding == IniEncoding::Gbk && isGbkLeadByte(static_cast<unsigned char>(text[at])) &&
      at + 1 < text.size() && isGbkTrailByte(static_cast<unsigned char>(text[at + 1]))) {
    return 2;
  }
  return 1;
}

bool isBlank(char c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ' || c == '\x1a';
}

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

// One character of a text: where it starts and how long it is.
struct Character {
  size_t at;
  size_t length;
};

// [first, last) of `text` without the blank characters at either end.
void trimRange(const std::string& text, IniEncoding encoding, size_t& first, size_t& last) {
  size_t pos = first;
  size_t contentStart = last;
  size_t contentEnd = first;
  while (pos < last) {
    size_t length = characterLength(text, pos, encoding);
    if (length > 1 || !isBlank(text[pos])) {
      if (contentStart == last) contentStart = pos;
      contentEnd = pos + length;
    }
    pos += length;
  }
  if (contentStart == last) {
    first = last;
    return;
  }
  first = contentStart;
  last = contentEnd;
}

std::string trimmed(const std::string& text, IniEncoding encoding) {
  size_t first = 0;
  size_t last = text.size();
  trimRange(text, encoding, first, last);
  return text.substr(first, last - first);
}

std::string withoutLeadingBlanks(const std::string& text) {
  size_t first = 0;
  while (first < text.size() && isBlank(text[first])) ++first;
  return text.substr(first);
}

// Names match with ASCII letter case ignored; bytes of GBK characters stay as they are.
std::string folded(const std::string& name, IniEncoding encoding) {
  std::string result = name;
  for (size_t pos = 0; pos < result.size();) {
    size_t length = characterLength(result, pos, encoding);
    if (length == 1 && result[pos] >= 'A' && result[pos] <= 'Z') result[pos] = char(result[pos] - 'A' + 'a');
    pos += length;
  }
  return result;
}

// True when `text`, followed by the separator the file puts after it, reads
// back as the same text: no line break, no blank at its end, and no GBK lead
// byte left alone at its end (it would take the separator as its trail byte).
bool readsBackAsWritten(const std::string& text, IniEncoding encoding, char forbidden) {
  size_t pos = 0;
  Character last{0, 0};
  while (pos < text.size()) {
    size_t length = characterLength(text, pos, encoding);
    if (length == 1 && (isLineBreak(text[pos]) || text[pos] == forbidden)) return false;
    last = {pos, length};
    pos += length;
  }
  if (last.length == 1) {
    if (isBlank(text[last.at])) return false;
    if (encoding == IniEncoding::Gbk && isGbkLeadByte(static_cast<unsigned char>(text[last.at]))) return false;
  }
  return true;
}

// True when a new key line named `name` reads back as a key of that name: a
// line that is empty or starts with '[' would not be read as a key.
bool keyNameReadsBack(const std::string& name, IniEncoding encoding) {
  return !name.empty() && name[0] != '[' && readsBackAsWritten(name, encoding, '=');
}

// The text a C string caller would have passed: everything before the first NUL.
std::string asCString(const std::string& text) { return text.substr(0, text.find('\0')); }

// One kept line of an INI text: a section header (`name`) or a key.
struct IniLine {
  size_t at = 0;  // where the line starts in the text
  bool isHeader = false;
  std::string name;
  IniKey key;
};

// Reads `bytes` line by line by the rules above and calls `visit` with every
// line a reader keeps, in order. parseIni and the writer's text operations
// share it, so a text and the document made from it never disagree.
template <typename Visit>
void scanIniLines(const std::string& bytes, IniEncoding encoding, Visit&& visit) {
  // A key line with an empty name is kept unless the key before it in the same
  // section had an empty name too.
  enum { NoKeyYet, NamedKey, UnnamedKey } previousKey = NoKeyYet;
  IniLine line;

  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t lineStart = pos;
    line.at = pos;
    while (pos < bytes.size() && !isLineBreak(bytes[pos])) pos += characterLength(bytes, pos, encoding);
    size_t lineEnd = pos;
    while (pos < bytes.size() && isLineBreak(bytes[pos])) ++pos;

    trimRange(bytes, encoding, lineStart, lineEnd);
    if (lineStart == lineEnd) continue;

    // Where the characters '[' ... ']' and '=' stand in the line.
    size_t lastClose = lineEnd;
    size_t firstEquals = lineEnd;
    for (size_t at = lineStart; at < lineEnd;) {
      size_t length = characterLength(bytes, at, encoding);
      if (length == 1 && bytes[at] == ']' && at > lineStart) lastClose = at;
      if (length == 1 && bytes[at] == '=' && firstEquals == lineEnd) firstEquals = at;
      at += length;
    }

    if (bytes[lineStart] == '[' && lastClose != lineEnd) {
      size_t nameStart = lineStart + 1;
      size_t nameEnd = lastClose;
      trimRange(bytes, encoding, nameStart, nameEnd);
      line.isHeader = true;
      line.name.assign(bytes, nameStart, nameEnd - nameStart);
      visit(line);
      previousKey = NoKeyYet;
      continue;
    }

    IniKey& key = line.key;
    if (firstEquals != lineEnd) {
      size_t nameStart = lineStart;
      size_t nameEnd = firstEquals;
      trimRange(bytes, encoding, nameStart, nameEnd);
      size_t valueStart = firstEquals + 1;
      size_t valueEnd = lineEnd;
      trimRange(bytes, encoding, valueStart, valueEnd);
      key.name.assign(bytes, nameStart, nameEnd - nameStart);
      key.value.assign(bytes, valueStart, valueEnd - valueStart);
      key.hasValue = true;
    } else {
      key.name.assign(bytes, lineStart, lineEnd - lineStart);
      key.value.clear();
      key.hasValue = false;
    }
    if (!key.name.empty() || previousKey != UnnamedKey) {
      previousKey = key.name.empty() ? UnnamedKey : NamedKey;
      line.isHeader = false;
      visit(line);
    }
  }
}

// Decimal numbers as "%d" writes them, which every name the tool writes is.
bool asPlainNumber(const std::string& name, int32_t& number) {
  if (name.empty() || name.size() > 11) return false;
  long long value = 0;
  size_t at = name[0] == '-' ? 1 : 0;
  if (at == name.size()) return false;
  for (size_t i = at; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    value = value * 10 + (name[i] - '0');
  }
  if (at == 1) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  number = static_cast<int32_t>(value);
  return std::to_string(number) == name;
}

// folded(name) == wanted, without making the folded copy (the text operations
// compare every header of a file this way).
bool foldedEquals(const std::string& name, const std::string& wanted, IniEncoding encoding) {
  if (name.size() != wanted.size()) return false;
  for (size_t pos = 0; pos < name.size();) {
    size_t length = characterLength(name, pos, encoding);
    char c = name[pos];
    if (length == 1 && c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != wanted[pos] || (length == 2 && name[pos + 1] != wanted[pos + 1])) return false;
    pos += length;
  }
  return true;
}

void appendIniKey(std::string& text, const IniKey& key) {
  text += key.name;
  if (key.hasValue) {
    text += '=';
    text += key.value;
  }
  text += "\r\n";
}

// Whether `bytes` hold `piece` at `at`; `at` moves past it when they do.
bool matchAt(const std::string& bytes, size_t& at, const char* piece, size_t length) {
  if (bytes.compare(at, length, piece, length) != 0) return false;
  at += length;
  return true;
}
bool matchAt(const std::string& bytes, size_t& at, const std::string& piece) {
  return matchAt(bytes, at, piece.data(), piece.size());
}

}  // namespace

void parseIni(const std::string& bytes, IniEncoding encoding, IniDocument& document) {
  document.encoding = encoding;
  document.sections.assign(1, IniSection{});
  document.firstSectionByName.clear();
  scanIniLines(bytes, encoding, [&](const IniLine& line) {
    if (line.isHeader) {
      IniSection section;
      section.name = line.name;
      if (!section.name.empty()) {
        document.firstSectionByName.emplace(folded(section.name, encoding), document.sections.size());
      }
      document.sections.push_back(std::move(section));
    } else {
      document.sections.back().keys.push_back(line.key);
    }
  });
}

std::string serializeIniKey(const IniKey& key) {
  std::string line = key.name;
  if (key.hasValue) {
    line += '=';
    line += key.value;
  }
  line += "\r\n";
  return line;
}

std::string serializeIniSection(const IniSection& section) {
  std::string text;
  if (!section.name.empty()) text += "[" + section.name + "]\r\n";
  for (const IniKey& key : section.keys) text += serializeIniKey(key);
  return text;
}

std::string serializeIni(const IniDocument& document) {
  std::string text;
  for (const IniSection& section : document.sections) text += serializeIniSection(section);
  return text;
}

size_t findIniSection(const IniDocument& document, const std::string& name) {
  const std::string wanted = folded(trimmed(name, document.encoding), document.encoding);
  if (wanted.empty()) return 0;
  auto found = document.firstSectionByName.find(wanted);
  return found == document.firstSectionByName.end() ? 0 : found->second;
}

const IniKey* findIniKey(const IniDocument& document, const IniSection& section, const std::string& name) {
  const std::string wanted = folded(trimmed(name, document.encoding), document.encoding);
  for (const IniKey& key : section.keys) {
    if (folded(key.name, document.encoding) == wanted) return &key;
  }
  return nullptr;
}

namespace {

// One write's section, key and value as the system's writer takes them (up to
// a NUL; the value without leading blanks), and the names they are found by.
struct IniWrite {
  std::string section, key, value;
  std::string wantedSection, wantedKey;
  bool valueReadsBack = false;  // a fresh read gives the value back as written
};

IniWrite iniWrite(const std::string& sectionName, const std::string& keyName, const std::string& valueText,
                  IniEncoding encoding) {
  IniWrite write;
  write.section = asCString(sectionName);
  write.key = asCString(keyName);
  write.value = withoutLeadingBlanks(asCString(valueText));
  write.wantedSection = folded(trimmed(write.section, encoding), encoding);
  write.wantedKey = folded(trimmed(write.key, encoding), encoding);
  write.valueReadsBack = readsBackAsWritten(write.value, encoding, '\0');
  return write;
}

// The section a write adds when its name is not in the file yet: its name and
// key keep what follows their leading blanks.
IniSection newIniSection(const IniWrite& write, IniEncoding encoding, bool& readsBackTheSame) {
  IniSection added;
  added.name = withoutLeadingBlanks(write.section);
  added.keys.push_back(IniKey{withoutLeadingBlanks(write.key), write.value, true});
  readsBackTheSame = !added.name.empty() && readsBackAsWritten(added.name, encoding, '\0') &&
                     keyNameReadsBack(added.keys[0].name, encoding) && write.valueReadsBack;
  return added;
}

}  // namespace

IniSetResult setIniValue(IniDocument& document, const std::string& sectionName, const std::string& keyName,
                         const std::string& valueText) {
  const IniEncoding encoding = document.encoding;
  const IniWrite write = iniWrite(sectionName, keyName, valueText, encoding);
  if (document.sections.empty()) document.sections.emplace_back();

  IniSetResult result;
  auto found = write.wantedSection.empty() ? document.firstSectionByName.end()
                                           : document.firstSectionByName.find(write.wantedSection);
  if (found == document.firstSectionByName.end()) {
    IniSection added = newIniSection(write, encoding, result.readsBackTheSame);
    result.change = IniChange::AddedSection;
    result.sectionIndex = document.sections.size();
    if (!write.wantedSection.empty()) document.firstSectionByName.emplace(write.wantedSection, result.sectionIndex);
    document.sections.push_back(std::move(added));
    return result;
  }

  result.sectionIndex = found->second;
  IniSection& target = document.sections[found->second];
  for (IniKey& existing : target.keys) {
    if (folded(existing.name, encoding) != write.wantedKey) continue;
    if (existing.hasValue && existing.value == write.value) return result;  // nothing changes
    existing.value = write.value;
    existing.hasValue = true;
    result.change = IniChange::ReplacedValue;
    result.readsBackTheSame = write.valueReadsBack;
    return result;
  }
  IniKey added{withoutLeadingBlanks(write.key), write.value, true};
  result.change = IniChange::AddedKey;
  result.readsBackTheSame = keyNameReadsBack(added.name, encoding) && write.valueReadsBack;
  target.keys.push_back(std::move(added));
  return result;
}

std::string iniSectionKey(const std::string& name, IniEncoding encoding) {
  return folded(trimmed(asCString(name), encoding), encoding);
}

bool iniTextIsNormalized(const std::string& bytes, IniEncoding encoding) {
  size_t matched = 0;
  bool same = true;
  scanIniLines(bytes, encoding, [&](const IniLine& line) {
    if (!same) return;
    if (line.isHeader) {
      // A header without a name is not written back.
      same = !line.name.empty() && matchAt(bytes, matched, "[", 1) && matchAt(bytes, matched, line.name) &&
             matchAt(bytes, matched, "]\r\n", 3);
      return;
    }
    const IniKey& key = line.key;
    same = matchAt(bytes, matched, key.name) && (!key.hasValue || (matchAt(bytes, matched, "=", 1) &&
                                                                   matchAt(bytes, matched, key.value))) &&
           matchAt(bytes, matched, "\r\n", 2);
  });
  return same && matched == bytes.size();
}

IniTextSet setIniValueInText(const std::string& bytes, IniEncoding encoding, const std::string& sectionName,
                             const std::string& keyName, const std::string& valueText, std::string& text) {
  // The same rules as setIniValue, applied while the text is written out line
  // by line, so that no document of the whole file is built.
  const IniWrite write = iniWrite(sectionName, keyName, valueText, encoding);

  IniTextSet set;
  text.clear();
  text.reserve(bytes.size() + write.section.size() + write.key.size() + write.value.size() + 16);
  enum { Before, Inside, After } target = Before;  // where the scan stands against the section set
  bool keyFound = false;
  const IniKey addedKey{withoutLeadingBlanks(write.key), write.value, true};
  auto addKey = [&]() {
    set.result.change = IniChange::AddedKey;
    set.result.readsBackTheSame = keyNameReadsBack(addedKey.name, encoding) && write.valueReadsBack;
    set.addition = serializeIniKey(addedKey);
    text += set.addition;
  };
  IniKey replaced;
  scanIniLines(bytes, encoding, [&](const IniLine& line) {
    if (line.isHeader) {
      if (target == Inside) {
        if (!keyFound) addKey();
        target = After;
        set.atEnd = false;
      } else if (target == Before && !write.wantedSection.empty() && !line.name.empty() &&
                 foldedEquals(line.name, write.wantedSection, encoding)) {
        target = Inside;
        set.atEnd = true;  // until another header follows
      }
      if (!line.name.empty()) {
        text += '[';
        text += line.name;
        text += "]\r\n";
      }
      return;
    }
    if (target == Inside && !keyFound && foldedEquals(line.key.name, write.wantedKey, encoding)) {
      keyFound = true;
      if (!(line.key.hasValue && line.key.value == write.value)) {
        replaced = IniKey{line.key.name, write.value, true};
        set.result.change = IniChange::ReplacedValue;
        set.result.readsBackTheSame = write.valueReadsBack;
        set.atEnd = false;
        appendIniKey(text, replaced);
        return;
      }
    }
    appendIniKey(text, line.key);
  });
  if (target == Inside && !keyFound) {
    addKey();
  } else if (target == Before) {
    IniSection added = newIniSection(write, encoding, set.result.readsBackTheSame);
    set.result.change = IniChange::AddedSection;
    set.addition = serializeIniSection(added);
    set.atEnd = true;
    text += set.addition;
  }
  if (set.result.change == IniChange::None || set.result.change == IniChange::ReplacedValue) {
    set.atEnd = false;
    set.addition.clear();
  }
  return set;
}

namespace {

// Where `number` stands, or would stand, in the sorted numbered names.
size_t numberedPlace(const IniSectionNames& names, int32_t number) {
  auto at = std::lower_bound(names.numbers.begin(), names.numbers.end(), number,
                             [](const IniNumberedSection& entry, int32_t wanted) { return entry.number < wanted; });
  return static_cast<size_t>(at - names.numbers.begin());
}

// The same for any other key.
size_t otherPlace(const IniSectionNames& names, const std::string& key) {
  auto at = std::lower_bound(names.others.begin(), names.others.end(), key,
                             [](const std::pair<std::string, uint64_t>& entry, const std::string& wanted) {
                               return entry.first < wanted;
                             });
  return static_cast<size_t>(at - names.others.begin());
}

}  // namespace

void addIniSectionName(IniSectionNames& names, const std::string& key, uint64_t offset) {
  int32_t number = 0;
  if (asPlainNumber(key, number)) {
    const size_t place = numberedPlace(names, number);
    if (place < names.numbers.size() && names.numbers[place].number == number) return;
    const uint32_t shortOffset = offset < kUnknownIniOffset ? static_cast<uint32_t>(offset) : kUnknownIniOffset;
    names.numbers.insert(names.numbers.begin() + static_cast<std::ptrdiff_t>(place),
                         IniNumberedSection{number, shortOffset});
    return;
  }
  const size_t place = otherPlace(names, key);
  if (place == names.others.size() || names.others[place].first != key) {
    names.others.insert(names.others.begin() + static_cast<std::ptrdiff_t>(place), {key, offset});
  }
}

bool findIniSectionOffset(const IniSectionNames& names, const std::string& key, uint64_t& offset) {
  int32_t number = 0;
  if (asPlainNumber(key, number)) {
    const size_t place = numberedPlace(names, number);
    if (place == names.numbers.size() || names.numbers[place].number != number ||
        names.numbers[place].offset == kUnknownIniOffset) {
      return false;
    }
    offset = names.numbers[place].offset;
    return true;
  }
  const size_t place = otherPlace(names, key);
  if (place == names.others.size() || names.others[place].first != key) return false;
  offset = names.others[place].second;
  return true;
}

bool hasIniSectionName(const IniSectionNames& names, const std::string& key) {
  int32_t number = 0;
  if (asPlainNumber(key, number)) {
    const size_t place = numberedPlace(names, number);
    return place < names.numbers.size() && names.numbers[place].number == number;
  }
  const size_t place = otherPlace(names, key);
  return place < names.others.size() && names.others[place].first == key;
}

void shiftIniSectionOffsets(IniSectionNames& names, uint64_t after, int64_t delta) {
  for (IniNumberedSection& entry : names.numbers) {
    if (entry.offset == kUnknownIniOffset || entry.offset <= after) continue;
    const uint64_t moved = static_cast<uint64_t>(static_cast<int64_t>(entry.offset) + delta);
    entry.offset = moved < kUnknownIniOffset ? static_cast<uint32_t>(moved) : kUnknownIniOffset;
  }
  for (auto& entry : names.others) {
    if (entry.second > after) entry.second = static_cast<uint64_t>(static_cast<int64_t>(entry.second) + delta);
  }
}

bool firstIniSection(const std::string& bytes, IniEncoding encoding, bool wholeRest, IniSection& section) {
  int headers = 0;
  bool startsWithHeader = false;
  section = IniSection{};
  scanIniLines(bytes, encoding, [&](const IniLine& line) {
    if (headers > 1) return;
    if (line.isHeader) {
      if (++headers == 1) {
        startsWithHeader = line.at == 0;
        section.name = line.name;
      }
      return;
    }
    if (headers == 1) section.keys.push_back(line.key);
  });
  return startsWithHeader && (headers > 1 || wholeRest);
}

void indexIniText(const std::string& bytes, IniEncoding encoding, IniTextIndex& index) {
  index.encoding = encoding;
  index.names.numbers.clear();
  index.names.others.clear();
  index.lastSection = IniSection{};
  index.lastSectionIsFirstOfName = false;
  scanIniLines(bytes, encoding, [&](const IniLine& line) {
    if (line.isHeader) {
      index.lastSection.name = line.name;
      index.lastSection.keys.clear();
      index.lastSectionIsFirstOfName = false;
      if (line.name.empty()) return;
      const std::string key = folded(line.name, encoding);
      index.lastSectionIsFirstOfName = !hasIniSectionName(index.names, key);
      addIniSectionName(index.names, key, line.at);
    } else {
      index.lastSection.keys.push_back(line.key);
    }
  });
  index.names.numbers.shrink_to_fit();
}
