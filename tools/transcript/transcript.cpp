#include "transcript/transcript.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "recording/recording_format.h"
#include "recording/recording_policy.h"
#include "common/gbk_utf8.h"
#include "transcript/json_text.h"

namespace {

const char kUtf8Mark[] = "\xEF\xBB\xBF";
const char kFullWidthColon[] = "\xEF\xBC\x9A";  // as the read-out shows it

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Length of the well-formed UTF-8 sequence at `at` (shortest forms only, no
// surrogates), 0 when there is none.
size_t utf8SequenceAt(const std::string& text, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// `text` with each byte that starts no well-formed UTF-8 sequence as U+FFFD;
// false when there was such a byte.
bool cleanUtf8(const std::string& text, std::string& out) {
  out.clear();
  bool clean = true;
  for (size_t at = 0; at < text.size();) {
    size_t length = utf8SequenceAt(text, at);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      clean = false;
      ++at;
    } else {
      out.append(text, at, length);
      at += length;
    }
  }
  return clean;
}

bool isUtf8(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    size_t length = utf8SequenceAt(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace

RecordingProblem readRecording(const std::string& wholeFile, Recording& recording) {
  recording = Recording();
  if (startsWith(wholeFile, "\xFF\xFE") || startsWith(wholeFile, "\xFE\xFF")) return RecordingProblem::Utf16;
  const std::string fileBytes = wholeFile.substr(0, lengthWithoutNulTail(wholeFile));
  if (fileBytes.find('\0') != std::string::npos) return RecordingProblem::NulBytes;

  // Read with the recording writer's own rules, so the transcript shows what
  // the file holds for any INI reader (GBK trail bytes, hand edits included).
  const bool utf8 = startsWith(fileBytes, kUtf8Mark);
  IniDocument document;
  parseIni(utf8 ? fileBytes.substr(3) : fileBytes, utf8 ? IniEncoding::Utf8 : IniEncoding::Gbk, document);
  bool named = false;
  for (size_t index = 1; index < document.sections.size(); ++index) {
    named = named || !document.sections[index].name.empty();
  }
  // Keys before any section, and no section at all: some other text file.
  if (!named && !document.sections[0].keys.empty()) return RecordingProblem::NoSections;

  bool clean = true;
  auto toUtf8 = [&](const std::string& text) {
    std::string converted;
    clean = (utf8 ? cleanUtf8(text, converted) : gbkToUtf8(text, converted)) && clean;
    return converted;
  };
  for (size_t index = 1; index < document.sections.size(); ++index) {
    const IniSection& section = document.sections[index];
    // A reader only ever looks in a section's first occurrence.
    if (section.name.empty() || findIniSection(document, section.name) != index) continue;
    const IniKey* speaker = findIniKey(document, section, "s");
    const IniKey* text = findIniKey(document, section, "c");
    recording.lines.push_back({toUtf8(section.name), toUtf8(speaker ? speaker->value : ""),
                               toUtf8(text ? text->value : ""), text != nullptr});
  }
  // GBK Chinese text is next to never well-formed UTF-8, so a file that is
  // both not GBK and UTF-8 throughout was saved as UTF-8 by an editor.
  if (!clean && !utf8 && isUtf8(fileBytes)) {
    recording = Recording();
    return RecordingProblem::Utf8WithoutMark;
  }
  recording.damagedText = !clean;
  recording.nulTailCut = fileBytes.size() != wholeFile.size();
  return RecordingProblem::None;
}

const char* recordingProblemText(RecordingProblem problem) {
  switch (problem) {
    case RecordingProblem::None: return "a recording";
    case RecordingProblem::Utf16:
      return "saved as UTF-16, not as GBK text: save it as GBK (ANSI, code page 936) and try again";
    case RecordingProblem::NulBytes:
      return "holds NUL bytes, so it is not GBK text (UTF-16 without a byte order mark, or no text file "
             "at all)";
    case RecordingProblem::Utf8WithoutMark:
      return "saved as UTF-8 without a byte order mark, not as GBK text: save it as GBK, or as UTF-8 "
             "with a byte order mark";
    case RecordingProblem::NoSections: return "holds no [line number] sections, so it is no recording";
  }
  return "";
}

std::string recordingProblemText(RecordingProblem problem, ToolLanguage language) {
  if (language == ToolLanguage::English) return recordingProblemText(problem);
  switch (problem) {
    case RecordingProblem::Utf16:
      return "存成了 UTF-16，不是 GBK 文本：请另存为 ANSI（GBK，代码页 936）再试";
    case RecordingProblem::NulBytes:
      return "含有 NUL 字节，不是 GBK 文本（可能是不带 BOM 的 UTF-16，或根本不是文本文件）";
    case RecordingProblem::Utf8WithoutMark:
      return "存成了不带 BOM 的 UTF-8，不是 GBK 文本：请另存为 ANSI（GBK），或带 BOM 的 UTF-8";
    case RecordingProblem::NoSections: return "里面没有 [对白编号] 小节，不是记录文件";
    case RecordingProblem::None: break;
  }
  return "";
}

bool isWithdrawn(const ScriptLine& line) { return line.speaker.empty() && line.text.empty(); }

namespace {

// The line number a section name stands for: decimal digits with an optional
// minus sign, within the range of the numbers the tool records.
bool lineNumberOf(const std::string& name, int32_t& number) {
  const size_t start = !name.empty() && name[0] == '-' ? 1 : 0;
  if (start == name.size() || name.size() - start > 12) return false;
  int64_t value = 0;
  for (size_t i = start; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    value = value * 10 + (name[i] - '0');
  }
  if (start == 1) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  number = static_cast<int32_t>(value);
  return true;
}

}  // namespace

std::string foldedName(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

std::vector<ScriptLine> mergeRecordings(const std::vector<Recording>& recordings, LineOrder order,
                                        bool keepBlank) {
  std::vector<ScriptLine> merged;
  std::unordered_map<int32_t, size_t> byNumber;
  std::unordered_map<std::string, size_t> byName;
  for (const Recording& recording : recordings) {
    for (const RecordedLine& recorded : recording.lines) {
      ScriptLine line;
      line.numbered = lineNumberOf(recorded.section, line.number);
      line.line = line.numbered ? std::to_string(line.number) : recorded.section;
      line.speaker = recorded.speaker;
      line.text = recorded.text;
      size_t index = merged.size();
      bool isNew = false;
      if (line.numbered) {
        auto placed = byNumber.emplace(line.number, index);
        index = placed.first->second;
        isNew = placed.second;
      } else {
        auto placed = byName.emplace(foldedName(recorded.section), index);
        index = placed.first->second;
        isNew = placed.second;
      }
      if (isNew) {
        merged.push_back(line);
        continue;
      }
      ScriptLine& earlier = merged[index];
      if (isWithdrawn(line) && !isWithdrawn(earlier)) continue;  // withdrawn here, recorded elsewhere
      earlier.speaker = line.speaker;
      earlier.text = line.text;
    }
  }
  if (!keepBlank) {
    merged.erase(std::remove_if(merged.begin(), merged.end(), isWithdrawn), merged.end());
  }
  if (order == LineOrder::Number) {
    std::stable_sort(merged.begin(), merged.end(), [](const ScriptLine& a, const ScriptLine& b) {
      if (a.numbered != b.numbered) return a.numbered;
      return a.numbered && a.number < b.number;
    });
  }
  return merged;
}

namespace {

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string markdownCell(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '|' || c == '\\') out += '\\';
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

// A PO string, escaped as gettext reads it back: backslash, quote, the usual
// control characters by name and any other as three octal digits (so that a
// digit after it is never taken as part of it). A text with line breaks is
// split after each, as gettext's own tools write it.
std::string poString(const std::string& text) {
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::string& piece = pieces.back();
    switch (c) {
      case '\\': piece += "\\\\"; break;
      case '"': piece += "\\\""; break;
      case '\t': piece += "\\t"; break;
      case '\r': piece += "\\r"; break;
      case '\n':
        piece += "\\n";
        if (i + 1 < text.size()) pieces.emplace_back();
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)),
                                static_cast<char>('0' + ((c >> 3) & 7)), static_cast<char>('0' + (c & 7)),
                                '\0'};
          piece += octal;
        } else {
          piece += static_cast<char>(c);
        }
    }
  }
  if (pieces.size() == 1) return "\"" + pieces[0] + "\"";
  std::string out = "\"\"";
  for (const std::string& piece : pieces) out += "\n\"" + piece + "\"";
  return out;
}

// A comment line holds no line break.
std::string poComment(const std::string& text) {
  std::string out = text;
  std::replace(out.begin(), out.end(), '\r', ' ');
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

// The header entry: UTF-8 texts, nothing translated yet. The language is
// the translation's, which the translator's tool sets.
const char kPoHeader[] =
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Project-Id-Version: Tallowick transcript\\n\"\n"
    "\"PO-Revision-Date: \\n\"\n"
    "\"Last-Translator: \\n\"\n"
    "\"Language-Team: \\n\"\n"
    "\"Language: \\n\"\n"
    "\"MIME-Version: 1.0\\n\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\"Content-Transfer-Encoding: 8bit\\n\"\n"
    "\"X-Generator: Tallowick transcript\\n\"\n";

}  // namespace

std::string formatScript(const std::vector<ScriptLine>& lines, TranscriptFormat format, bool withStatus) {
  std::string out;
  switch (format) {
    case TranscriptFormat::Csv:
      out += withStatus ? "line,speaker,text,status\r\n" : "line,speaker,text\r\n";
      break;
    case TranscriptFormat::Markdown:
      out += withStatus ? "| line | speaker | text | status |\n|---:|---|---|---|\n"
                        : "| line | speaker | text |\n|---:|---|---|\n";
      break;
    case TranscriptFormat::Json: out += "["; break;
    case TranscriptFormat::Po: out += kPoHeader; break;
    case TranscriptFormat::Text: break;
  }
  bool first = true;
  for (const ScriptLine& line : lines) {
    const std::string status = withStatus && line.status != nullptr ? line.status : "";
    switch (format) {
      case TranscriptFormat::Text:
        out += line.speaker + kFullWidthColon + line.text + "\n";
        break;
      case TranscriptFormat::Csv:
        out += csvField(line.line) + "," + csvField(line.speaker) + "," + csvField(line.text);
        out += withStatus ? "," + csvField(status) + "\r\n" : "\r\n";
        break;
      case TranscriptFormat::Json: {
        JsonValue entry;
        entry["line"] = line.numbered ? JsonValue(line.number) : JsonValue(line.line);
        entry["speaker"] = line.speaker;
        entry["text"] = line.text;
        if (withStatus) entry["status"] = status;
        out += (first ? "\n  " : ",\n  ") + jsonOnOneLine(entry);
        break;
      }
      case TranscriptFormat::Markdown:
        out += "| " + markdownCell(line.line) + " | " + markdownCell(line.speaker) + " | " +
               markdownCell(line.text) + (withStatus ? " | " + status : std::string()) + " |\n";
        break;
      case TranscriptFormat::Po:
        // An empty msgid is the header's: a line without text has nothing to translate.
        if (line.text.empty()) break;
        out += "\n";
        if (!line.speaker.empty()) out += "#. " + poComment(line.speaker) + "\n";
        out += "msgctxt " + poString(line.line) + "\nmsgid " + poString(line.text) + "\nmsgstr \"\"\n";
        break;
    }
    first = false;
  }
  if (format == TranscriptFormat::Json) out += first ? "]\n" : "\n]\n";
  return out;
}

std::string withCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) out += '\r';
    out += text[at];
  }
  return out;
}
