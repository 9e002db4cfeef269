// One fuzz input run through the recording writer against a real scratch
// file, checked after every call against the reference (the writes one by
// one in order, as the system's INI writer makes them). Shared by the
// libFuzzer target and by the replay of its seed corpus.
//
// Input: a 2-byte little-endian length n, then n bytes of the file as it is
// before (fewer when the input is shorter; 0xFFFF: no file at all), then up to
// 12 writes, each a control byte and three texts (section, key, value), each
// text a length byte and that many bytes. Control bit 0 starts a new call, so
// one call takes 1 to 3 writes, or up to 6 (a queue that waited) with bit 2;
// bit 1 reuses the previous write's section.
//
// What the writer does to the file before the writes, checked as documented:
// a UTF-16 file is left alone; a NUL tail is cut off; in a file with a UTF-8
// byte order mark the GBK texts are converted to UTF-8.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/scratch_files.h"
#include "platform/gbk_text.h"
#include "recording/recording_policy.h"
#include "recording/recording_writer.h"

namespace recording_fuzz {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  std::string text(size_t most) {
    size_t length = byte() % (most + 1);
    if (length > size - at) length = size - at;
    std::string out(reinterpret_cast<const char*>(data + at), length);
    at += length;
    return out;
  }
};

// One scratch folder for the whole run, removed when the process ends.
struct ScratchFolder {
  std::string folder = scratchDirectory();
  std::string path = folder + "/r.ini";
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};
inline const ScratchFolder& scratch() {
  static const ScratchFolder folder;
  return folder;
}

// Whatever the file layer made beside the file (a new copy, a journal) is gone.
inline bool onlyTheFile(const std::string& folder) {
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename() != "r.ini") return false;
    ++entries;
  }
  return entries <= 1;
}

// What the reference makes of `before` after `writes`, by the writer's rules
// for the file's encoding.
inline std::string expectedAfter(const std::string& before, const std::vector<RecordingWrite>& writes) {
  std::string bytes = before.substr(0, lengthWithoutNulTail(before));
  const bool utf8 = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  if (!utf8) return iniTextAfterWrites(bytes, IniEncoding::Gbk, writes);
  std::vector<RecordingWrite> texts = writes;
  for (RecordingWrite& write : texts) {
    for (std::string* text : {&write.section, &write.key, &write.value}) {
      std::string converted;
      gbkToUtf8Text(*text, converted);
      text->swap(converted);
    }
  }
  return "\xEF\xBB\xBF" + iniTextAfterWrites(bytes.substr(3), IniEncoding::Utf8, texts);
}

inline int byteOrderMarkOf(const std::string& text) {
  if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0) return 16;
  return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 8 : 0;
}

[[noreturn]] inline void fuzzFailure(const char* what, const std::string& expected, const std::string& actual) {
  std::fprintf(stderr, "recording fuzz: %s\n--- expected (%zu bytes)\n", what, expected.size());
  std::fwrite(expected.data(), 1, expected.size(), stderr);
  std::fprintf(stderr, "\n--- file (%zu bytes)\n", actual.size());
  std::fwrite(actual.data(), 1, actual.size(), stderr);
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace recording_fuzz

inline void exerciseRecordingWriter(const uint8_t* data, size_t size) {
  using namespace recording_fuzz;
  Reader in{data, size};
  const size_t length = static_cast<size_t>(in.byte()) | static_cast<size_t>(in.byte()) << 8;
  const bool missing = length == 0xFFFF;
  std::string before;
  if (!missing) {
    before.assign(reinterpret_cast<const char*>(data + in.at), length < size - in.at ? length : size - in.at);
    in.at += before.size();
  }
  std::vector<std::vector<RecordingWrite>> calls;
  size_t count = 0;
  while (in.more() && count < 12) {
    const uint8_t control = in.byte();
    RecordingWrite write;
    write.section = in.text(12);
    if ((control & 2) != 0 && count > 0) write.section = calls.back().back().section;
    write.key = in.text(4);
    write.value = in.text(40);
    const size_t most = (control & 4) != 0 ? 6 : 3;
    if (calls.empty() || (control & 1) != 0 || calls.back().size() >= most) calls.emplace_back();
    calls.back().push_back(write);
    ++count;
  }
  if (calls.empty()) return;

  const std::string& path = scratch().path;
  unlink(path.c_str());
  if (!missing) writeFileBytes(path, before);

  // Each call is checked against the file as the one before left it.
  std::string current = before;
  bool exists = !missing;
  RecordingWriter writer;
  for (const std::vector<RecordingWrite>& call : calls) {
    size_t applied = 0;
    const RecordingWriteResult result =
        call.size() == 1 ? writeRecordingValue(writer, path, call[0].section, call[0].key, call[0].value)
                         : writeRecordingValues(writer, path, call, applied);
    if (exists && (current.compare(0, 2, "\xFF\xFE") == 0 || current.compare(0, 2, "\xFE\xFF") == 0)) {
      if (result != RecordingWriteResult::UnsupportedEncoding) fuzzFailure("a UTF-16 file was written", "", "");
      if (readFileBytes(path) != current) fuzzFailure("a UTF-16 file changed", current, readFileBytes(path));
      continue;
    }
    if (result == RecordingWriteResult::Failed) fuzzFailure("a write into a scratch file was refused", "", "");
    if (result == RecordingWriteResult::UnsupportedEncoding) fuzzFailure("a file was taken for UTF-16", "", current);
    if (!onlyTheFile(scratch().folder)) fuzzFailure("a file was left beside the recording", "", "");
    const std::string expected = expectedAfter(current, call);
    struct stat info {};
    exists = stat(path.c_str(), &info) == 0;
    if (!exists) {
      if (!(missing && expected.empty())) fuzzFailure("no file after the writes", expected, "");
      continue;
    }
    current = readFileBytes(path);
    if (current != expected) fuzzFailure("the file is not the writes applied in order", expected, current);
    // A key before any section whose name starts with a byte order mark makes
    // the file read as another encoding from then on, which the writer sees
    // only when it reads the file again. The tool writes no such key (its
    // sections are line numbers): the rest of the input is not checked.
    if (byteOrderMarkOf(current) != byteOrderMarkOf(before)) return;
  }
}
