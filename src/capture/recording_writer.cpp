#include "capture/recording_writer.h"

#include "platform/gbk_text.h"

namespace {

const char kUtf8Mark[] = "\xEF\xBB\xBF";

bool startsWith(const std::string& text, const char* prefix, size_t length) {
  return text.size() >= length && text.compare(0, length, prefix, length) == 0;
}

// The texts as the file holds them: UTF-8 in a file with a byte order mark.
struct Texts {
  std::string section, key, value;
};

Texts textsFor(const RecordingWriter& writer, const std::string& section, const std::string& key,
               const std::string& value) {
  if (!writer.hasByteOrderMark) return Texts{section, key, value};
  Texts texts;
  gbkToUtf8Text(section, texts.section);
  gbkToUtf8Text(key, texts.key);
  gbkToUtf8Text(value, texts.value);
  return texts;
}

enum class FastWrite { Done, Unchanged, NeedsWholeFile, Failed };

// Whether `key` of the section further up already holds `value`, from that
// section's bytes alone (a scene played again writes the texts it has): read
// where the index says the section starts, in a tidy file nobody has touched.
bool holdsValueAlready(const RecordingWriter& writer, const std::string& wanted, const Texts& texts) {
  uint64_t offset = 0;
  if (!writer.fileIsNormalized || !findIniSectionOffset(writer.index.names, wanted, offset)) return false;
  if (writer.hasByteOrderMark) offset += 3;
  for (size_t length = 4096; length <= 65536; length *= 4) {
    std::string bytes;
    RecordingFileStamp stamp;
    if (!readRecordingFilePart(writer.path, offset, length, bytes, stamp) || stamp != writer.stamp) return false;
    IniDocument part;
    part.encoding = writer.index.encoding;
    part.sections.resize(2);
    if (!firstIniSection(bytes, part.encoding, offset + bytes.size() >= stamp.size, part.sections[1])) continue;
    if (iniSectionKey(part.sections[1].name, part.encoding) != wanted) return false;
    part.firstSectionByName.emplace(wanted, 1);
    return setIniValue(part, texts.section, texts.key, texts.value).change == IniChange::None;
  }
  return false;
}

// A write the held index decides alone: a new section, or a key of the file's
// last section, added at the end of a file nobody has touched since our last
// look. Anything else needs the whole file.
FastWrite writeAtEnd(RecordingWriter& writer, const std::string& section, const std::string& key,
                     const std::string& value, bool& fileChanged) {
  const Texts texts = textsFor(writer, section, key, value);
  const IniEncoding encoding = writer.index.encoding;
  const std::string wanted = iniSectionKey(texts.section, encoding);
  const IniSection& last = writer.index.lastSection;
  const bool lastIsWanted = writer.index.lastSectionIsFirstOfName && !wanted.empty() &&
                            iniSectionKey(last.name, encoding) == wanted;
  if (!wanted.empty() && !lastIsWanted && hasIniSectionName(writer.index.names, wanted)) {
    // A section further up: only a change needs the whole file.
    return holdsValueAlready(writer, wanted, texts) ? FastWrite::Unchanged : FastWrite::NeedsWholeFile;
  }

  // The end of the file as a small document: an empty leading part and the
  // last section, which is where the key would go if the name is not elsewhere.
  IniDocument tail;
  tail.encoding = encoding;
  tail.sections.resize(1);
  tail.sections.push_back(last);
  if (lastIsWanted) tail.firstSectionByName.emplace(wanted, 1);
  IniSetResult set = setIniValue(tail, texts.section, texts.key, texts.value);
  if (set.change == IniChange::None) return FastWrite::Unchanged;
  const bool atEnd = set.change == IniChange::AddedSection ||
                     (set.change == IniChange::AddedKey && set.sectionIndex + 1 == tail.sections.size());
  if (!atEnd || !set.readsBackTheSame || !writer.fileIsNormalized) return FastWrite::NeedsWholeFile;

  const IniSection& added = tail.sections.back();
  const std::string addition =
      set.change == IniChange::AddedSection ? serializeIniSection(added) : serializeIniKey(added.keys.back());
  writer.holdsFile = false;  // until the write is done
  RecordingFileStamp stamp;
  RecordingAppend appended = appendToRecordingFile(writer.path, writer.stamp.size, addition, stamp);
  if (appended == RecordingAppend::FileChanged) fileChanged = true;
  if (appended != RecordingAppend::Appended) return FastWrite::Failed;
  if (set.change == IniChange::AddedSection) {
    addIniSectionName(writer.index.names, wanted, writer.stamp.size - (writer.hasByteOrderMark ? 3 : 0));
    writer.index.lastSectionIsFirstOfName = true;
  }
  writer.index.lastSection = added;
  writer.stamp = stamp;
  writer.holdsFile = true;
  return FastWrite::Done;
}

// The write worked out on the whole file, read afresh: the file's text is set
// line by line, then appended to or replaced safely, and the index is made
// again from what the file now holds. `heldIndex`: the index is the file's
// as long as the file still has the stamp we last saw.
RecordingWriteResult writeWholeFile(RecordingWriter& writer, const std::string& section, const std::string& key,
                                    const std::string& value, bool heldIndex, bool& fileChanged) {
  writer.holdsFile = false;
  RecordingFileStamp stamp;
  std::string bytes;
  RecordingFileProbe probe = probeRecordingFile(writer.path, stamp);
  if (probe == RecordingFileProbe::Failed) return RecordingWriteResult::Failed;
  const bool exists = probe == RecordingFileProbe::Present;
  if (exists && !readRecordingFile(writer.path, bytes, stamp)) return RecordingWriteResult::Failed;
  if (startsWith(bytes, "\xFF\xFE", 2) || startsWith(bytes, "\xFE\xFF", 2)) {
    return RecordingWriteResult::UnsupportedEncoding;
  }
  const bool hadByteOrderMark = writer.hasByteOrderMark;
  writer.hasByteOrderMark = startsWith(bytes, kUtf8Mark, 3);
  if (writer.hasByteOrderMark) bytes.erase(0, 3);
  const IniEncoding encoding = writer.hasByteOrderMark ? IniEncoding::Utf8 : IniEncoding::Gbk;
  heldIndex = heldIndex && exists && writer.fileExists && stamp == writer.stamp &&
              hadByteOrderMark == writer.hasByteOrderMark;
  writer.fileExists = exists;

  const Texts texts = textsFor(writer, section, key, value);
  std::string text;
  IniTextSet set = setIniValueInText(bytes, encoding, texts.section, texts.key, texts.value, text);
  if (set.result.change == IniChange::None) {
    if (!heldIndex) {
      writer.fileIsNormalized = iniTextIsNormalized(bytes, encoding);
      indexIniText(bytes, encoding, writer.index);
    }
    writer.stamp = stamp;
    writer.holdsFile = true;
    return RecordingWriteResult::Unchanged;
  }

  const bool append = exists && set.result.readsBackTheSame && set.atEnd &&
                      (heldIndex ? writer.fileIsNormalized : iniTextIsNormalized(bytes, encoding));
  bytes.clear();
  bytes.shrink_to_fit();
  if (append) {
    RecordingAppend appended = appendToRecordingFile(writer.path, stamp.size, set.addition, stamp);
    if (appended == RecordingAppend::FileChanged) fileChanged = true;
    if (appended != RecordingAppend::Appended) return RecordingWriteResult::Failed;
  } else {
    // No copy of a whole file's text for a file without a byte order mark:
    // each such copy raises the heap's high-water mark for good.
    std::string marked;
    if (writer.hasByteOrderMark) marked = kUtf8Mark + text;
    if (!replaceRecordingFile(writer.path, writer.hasByteOrderMark ? marked : text, stamp)) {
      return RecordingWriteResult::Failed;
    }
  }
  writer.stamp = stamp;
  writer.fileExists = true;
  // Hold what a fresh read of the file gives, as the next write will see it: a
  // value with a line break, say, reads back as more than was written.
  writer.fileIsNormalized = set.result.readsBackTheSame || iniTextIsNormalized(text, encoding);
  indexIniText(text, encoding, writer.index);
  writer.holdsFile = true;
  return RecordingWriteResult::Written;
}

RecordingWriteResult writeOnce(RecordingWriter& writer, const std::string& section, const std::string& key,
                               const std::string& value, bool& fileChanged) {
  fileChanged = false;
  bool heldIndex = false;
  if (writer.holdsFile && writer.fileExists) {
    RecordingFileStamp stamp;
    RecordingFileProbe probe = probeRecordingFile(writer.path, stamp);
    if (probe == RecordingFileProbe::Failed) return RecordingWriteResult::Failed;
    if (probe == RecordingFileProbe::Present && stamp == writer.stamp) {
      // Nobody else has touched the file since our last look.
      switch (writeAtEnd(writer, section, key, value, fileChanged)) {
        case FastWrite::Done: return RecordingWriteResult::Written;
        case FastWrite::Unchanged: return RecordingWriteResult::Unchanged;
        case FastWrite::Failed: return RecordingWriteResult::Failed;
        case FastWrite::NeedsWholeFile: heldIndex = true; break;
      }
    }
  }
  return writeWholeFile(writer, section, key, value, heldIndex, fileChanged);
}

}  // namespace

RecordingWriteResult writeRecordingValue(RecordingWriter& writer, const std::string& path,
                                         const std::string& section, const std::string& key,
                                         const std::string& value) {
  if (writer.path != path) {
    writer = RecordingWriter{};
    writer.path = path;
  }
  bool fileChanged = false;
  RecordingWriteResult result = writeOnce(writer, section, key, value, fileChanged);
  // Another program grew the file between our look and our write: start over
  // from the file as it now is.
  if (fileChanged) result = writeOnce(writer, section, key, value, fileChanged);
  return result;
}
