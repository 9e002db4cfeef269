#include "recording/recording_writer.h"

#include "platform/gbk_text.h"
#include "recording/recording_policy.h"

namespace {

const char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr size_t kUtf8MarkLength = 3;

bool startsWith(const std::string& text, const char* prefix, size_t length) {
  return text.size() >= length && text.compare(0, length, prefix, length) == 0;
}

// The writes as the file holds their texts: UTF-8 in a file with a byte order mark.
std::vector<RecordingWrite> asFileTexts(bool utf8, const std::vector<RecordingWrite>& writes) {
  std::vector<RecordingWrite> texts = writes;
  if (!utf8) return texts;
  for (RecordingWrite& write : texts) {
    std::string converted;
    gbkToUtf8Text(write.section, converted);
    write.section.swap(converted);
    gbkToUtf8Text(write.key, converted);
    write.key.swap(converted);
    gbkToUtf8Text(write.value, converted);
    write.value.swap(converted);
  }
  return texts;
}

uint64_t fingerprintOf(const std::vector<RecordingWrite>& writes, size_t count) {
  uint64_t hash = 1469598103934665603u;  // FNV-1a, with a separator after each text
  auto add = [&](const std::string& text) {
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211u;
    hash = (hash ^ 0x100u) * 1099511628211u;
  };
  for (size_t i = 0; i < count && i < writes.size(); ++i) {
    add(writes[i].section);
    add(writes[i].key);
    add(writes[i].value);
  }
  return hash;
}

uint64_t markLength(const RecordingWriter& writer) { return writer.hasByteOrderMark ? kUtf8MarkLength : 0; }

void noteFailedAppend(RecordingWriter& writer, uint64_t at, const std::string& addition) {
  writer.failedAppendAt = at;
  writer.failedAppend = addition;
}

// The length of `bytes` without what a failed append of ours left at its end
// (part of the bytes it was to add).
uint64_t lengthWithoutFailedAppend(const RecordingWriter& writer, const std::string& bytes) {
  const uint64_t at = writer.failedAppendAt;
  if (writer.failedAppend.empty() || bytes.size() <= at || bytes.size() - at >= writer.failedAppend.size() ||
      writer.failedAppend.compare(0, bytes.size() - at, bytes, at, bytes.size() - at) != 0) {
    return bytes.size();
  }
  return at;
}

// What one try of a batch came to. FileChanged: another program changed the
// file meanwhile, so it is read again and the batch made again on what it
// holds now. NotAtEnd: the batch needs the whole file.
enum class Try { Written, Unchanged, Failed, Unsupported, FileChanged, NotAtEnd };

// Whether `key` of the section further up already holds `value`, from that
// section's bytes alone (a scene played again writes the texts it has): read
// where the index says the section starts, in a tidy file nobody has touched.
bool holdsValueAlready(const RecordingWriter& writer, const std::string& wanted, const RecordingWrite& write) {
  uint64_t offset = 0;
  if (!findIniSectionOffset(writer.index.names, wanted, offset)) return false;
  offset += markLength(writer);
  for (size_t length = 4096; length <= 65536; length *= 4) {
    std::string bytes;
    RecordingFileStamp stamp;
    if (readRecordingFilePart(writer.path, offset, length, bytes, stamp) != RecordingFileOutcome::Done ||
        stamp != writer.stamp) {
      return false;
    }
    IniDocument part;
    part.encoding = writer.index.encoding;
    part.sections.resize(2);
    if (!firstIniSection(bytes, part.encoding, offset + bytes.size() >= stamp.size, part.sections[1])) continue;
    if (iniSectionKey(part.sections[1].name, part.encoding) != wanted) return false;
    part.firstSectionByName.emplace(wanted, 1);
    return setIniValue(part, write.section, write.key, write.value).change == IniChange::None;
  }
  return false;
}

// Adopts the stamp a write of ours left, when it is only ours: the file must
// be exactly as long as we made it, or another program wrote at the same time.
void adoptStamp(RecordingWriter& writer, const RecordingFileStamp& stamp, uint64_t expectedSize) {
  writer.failedAppend.clear();  // whatever a failed append left is gone or written over now
  writer.stamp = stamp;
  writer.holdsFile = stamp.size == expectedSize;
}

// A batch the held index decides alone: new sections, or keys of the file's
// last section, added at the end of a tidy file nobody has touched since our
// last look; keys further up only when they already hold their values.
// NotAtEnd when the whole file is needed.
Try appendAtEnd(RecordingWriter& writer, const std::vector<RecordingWrite>& writes) {
  const IniEncoding encoding = writer.index.encoding;
  IniDocument tail;
  tail.encoding = encoding;
  tail.sections.resize(1);
  tail.sections.push_back(writer.index.lastSection);
  const std::string lastKey = iniSectionKey(writer.index.lastSection.name, encoding);
  if (writer.index.lastSectionIsFirstOfName && !lastKey.empty()) tail.firstSectionByName.emplace(lastKey, 1);

  std::string addition;
  std::vector<std::pair<std::string, uint64_t>> addedNames;  // and where they start in the text
  bool readsBack = true;
  bool looked = false;  // a section further up was read, which checked the stamp
  const uint64_t textEnd = writer.stamp.size - markLength(writer);
  for (size_t i = 0; i < writes.size(); ++i) {
    const RecordingWrite& write = writes[i];
    const std::string wanted = iniSectionKey(write.section, encoding);
    const bool inTail = tail.firstSectionByName.count(wanted) != 0;
    if (!wanted.empty() && !inTail && hasIniSectionName(writer.index.names, wanted)) {
      if (!holdsValueAlready(writer, wanted, write)) return Try::NotAtEnd;
      looked = true;
      continue;
    }
    // A value that reads back otherwise than written is seen re-read by the
    // writes after it: only the last may be one.
    if (!readsBack) return Try::NotAtEnd;
    IniSetResult set = setIniValue(tail, write.section, write.key, write.value);
    if (set.change == IniChange::None) continue;
    const bool atEnd = set.change == IniChange::AddedSection ||
                       (set.change == IniChange::AddedKey && set.sectionIndex + 1 == tail.sections.size());
    if (!atEnd) return Try::NotAtEnd;
    const IniSection& added = tail.sections.back();
    if (set.change == IniChange::AddedSection) {
      if (!wanted.empty()) addedNames.emplace_back(wanted, textEnd + addition.size());
      addition += serializeIniSection(added);
    } else {
      addition += serializeIniKey(added.keys.back());
    }
    readsBack = set.readsBackTheSame;
  }
  RecordingFileStamp stamp;
  if (addition.empty()) {
    // Nothing to add: still, the file must be the one we hold.
    if (looked) return Try::Unchanged;
    switch (stampRecordingFile(writer.path, stamp)) {
      case RecordingFileOutcome::Done: return stamp == writer.stamp ? Try::Unchanged : Try::FileChanged;
      case RecordingFileOutcome::Refused: return Try::Failed;
      default: return Try::FileChanged;
    }
  }

  switch (appendToRecordingFile(writer.path, writer.stamp, writer.stamp.size, addition, stamp)) {
    case RecordingFileOutcome::Done: break;
    case RecordingFileOutcome::Refused: noteFailedAppend(writer, writer.stamp.size, addition); return Try::Failed;
    default: return Try::FileChanged;
  }
  for (const auto& name : addedNames) addIniSectionName(writer.index.names, name.first, name.second);
  if (!addedNames.empty()) writer.index.lastSectionIsFirstOfName = true;
  writer.index.lastSection = tail.sections.back();
  writer.fileIsNormalized = readsBack;
  adoptStamp(writer, stamp, writer.stamp.size + addition.size());
  return Try::Written;
}

// Many writes at once (a queue that waited a long time): made on one document
// of the file instead of one pass over its text each. A document read from a
// text it was written from is that text's document again, unless a value
// reads back otherwise or the text did not read back as itself, so the text is
// read again only then.
std::string textAfterManyWrites(const std::string& text, IniEncoding encoding,
                                const std::vector<RecordingWrite>& writes) {
  IniDocument document;
  std::string current = text;  // the file's text after the writes so far
  parseIni(current, encoding, document);
  // Whether writing `document` back and reading it gives it again: not for a
  // text that itself reads back otherwise (a "[]" header is written without
  // its line, so its keys join the section above).
  bool readsAsHeld = iniTextIsNormalized(current, encoding);
  bool stale = false;          // `document` is no longer what reading `current` gives
  bool heldAsWritten = true;   // no write has changed the document since it was read from `current`
  bool changed = false;
  for (const RecordingWrite& write : writes) {
    // Each write reads what the one before wrote; the file itself keeps that
    // text as it was written until a write changes it.
    if (stale) {
      parseIni(current, encoding, document);
      readsAsHeld = iniTextIsNormalized(current, encoding);
      stale = false;
      heldAsWritten = true;
    }
    IniSetResult set = setIniValue(document, write.section, write.key, write.value);
    if (set.change == IniChange::None) continue;
    changed = true;
    heldAsWritten = false;
    if (!set.readsBackTheSame || !readsAsHeld) {
      current = serializeIni(document);
      stale = true;
    }
  }
  if (!changed) return text;
  return heldAsWritten || stale ? current : serializeIni(document);
}

// The text after the writes, and whether it is tidy (reads back as it is).
bool applyWrites(const std::string& text, IniEncoding encoding, bool textIsNormalized,
                 const std::vector<RecordingWrite>& writes, std::string& result) {
  constexpr size_t kMostWritesOnText = 4;
  if (writes.size() > kMostWritesOnText) {
    result = textAfterManyWrites(text, encoding, writes);
    return iniTextIsNormalized(result, encoding);
  }
  // A few writes: each on the text, as the system's writer makes it, which
  // builds no document of the whole file.
  bool normalized = textIsNormalized;
  result = text;
  std::string next;
  for (const RecordingWrite& write : writes) {
    IniTextSet set = setIniValueInText(result, encoding, write.section, write.key, write.value, next);
    if (set.result.change == IniChange::None) continue;
    result.swap(next);
    normalized = normalized && set.result.readsBackTheSame;
  }
  return normalized || iniTextIsNormalized(result, encoding);
}

// A swap that found the file gone: a replacement the system did not finish
// (a move that removes the file before it moves the copy, as on FAT, or as
// Wine's ReplaceFileW does when the copy is held) leaves our copy as the one
// whole file. It becomes the file, with its stamp in `stamp`.
bool copyTakenBackForMissingFile(const RecordingWriter& writer, RecordingFileStamp& stamp) {
  if (stampRecordingFile(writer.path, stamp) != RecordingFileOutcome::Missing) return false;
  if (recoverRecordingFile(writer.path) != RecordingRecovery::CopyTakenBack) return false;
  return stampRecordingFile(writer.path, stamp) == RecordingFileOutcome::Done;
}

// A line recorded again or blanked, in a tidy file whose index we hold: only
// its section is worked out and put in place of the old one. A tidy file reads
// back as itself, so the rest of the text is what the writes one by one would
// leave, and no pass over the whole text is made (a file of 50,000 lines costs
// a read, a copy and a flush). False when the batch is not such a one.
struct Splice {
  uint64_t at = 0;         // where the section starts in the text
  int64_t delta = 0;       // how much longer it became
  bool wasLast = false;    // it is the file's last section
  IniSection section;      // as it is now
  bool normalized = true;  // the text reads back as itself
};
bool spliceOneSection(const RecordingWriter& writer, const std::string& bytes,
                      const std::vector<RecordingWrite>& writes, std::string& text, Splice& splice) {
  const IniEncoding encoding = writer.index.encoding;
  if (writes.empty()) return false;
  const std::string wanted = iniSectionKey(writes[0].section, encoding);
  if (wanted.empty() || !findIniSectionOffset(writer.index.names, wanted, splice.at) || splice.at > bytes.size()) {
    return false;
  }
  IniDocument part;
  part.encoding = encoding;
  part.sections.resize(2);
  const std::string rest = bytes.substr(static_cast<size_t>(splice.at));
  if (!firstIniSection(rest, encoding, true, part.sections[1]) ||
      iniSectionKey(part.sections[1].name, encoding) != wanted) {
    return false;
  }
  const std::string before = serializeIniSection(part.sections[1]);
  if (rest.compare(0, before.size(), before) != 0) return false;
  part.firstSectionByName.emplace(wanted, 1);
  for (size_t i = 0; i < writes.size(); ++i) {
    if (iniSectionKey(writes[i].section, encoding) != wanted || !splice.normalized) return false;
    const IniSetResult set = setIniValue(part, writes[i].section, writes[i].key, writes[i].value);
    if (set.sectionIndex != 1) return false;
    splice.normalized = set.readsBackTheSame;
  }
  const std::string after = serializeIniSection(part.sections[1]);
  splice.delta = static_cast<int64_t>(after.size()) - static_cast<int64_t>(before.size());
  splice.wasLast = splice.at + before.size() == bytes.size();
  splice.section = part.sections[1];
  text.reserve(bytes.size() + after.size());
  text.assign(bytes, 0, static_cast<size_t>(splice.at));
  text += after;
  text.append(bytes, static_cast<size_t>(splice.at) + before.size(), std::string::npos);
  return true;
}

// The index of the text a splice made, from the index held before it.
void indexAfterSplice(const Splice& splice, IniTextIndex& index) {
  shiftIniSectionOffsets(index.names, splice.at, splice.delta);
  if (splice.wasLast) index.lastSection = splice.section;
}

// The batch worked out on the whole file, read afresh: appended when the
// writes only add at its end (or nothing changes but a NUL tail to cut),
// otherwise replaced through a new copy. `heldIndex`: the index is the file's
// as long as the file still has the stamp we last saw.
Try writeWholeFile(RecordingWriter& writer, const std::vector<RecordingWrite>& writes, bool heldIndex) {
  writer.holdsFile = false;
  // A file that cannot be written is not read at all (a tick that tries again
  // costs one look).
  if (checkRecordingFileWritable(writer.path) == RecordingFileOutcome::Refused) return Try::Failed;
  RecordingFileStamp stamp;
  std::string bytes;
  const RecordingFileOutcome read = readRecordingFile(writer.path, bytes, stamp);
  if (read == RecordingFileOutcome::Refused) return Try::Failed;
  const bool exists = read == RecordingFileOutcome::Done;
  if (startsWith(bytes, "\xFF\xFE", 2) || startsWith(bytes, "\xFE\xFF", 2)) return Try::Unsupported;
  // A NUL tail (a power loss), and what a failed append of ours left, are cut
  // off before anything is added.
  bytes.resize(lengthWithoutNulTail(bytes));
  bytes.resize(lengthWithoutFailedAppend(writer, bytes));
  const uint64_t keepLength = bytes.size();
  writer.failedAppend.clear();
  const bool hadByteOrderMark = writer.hasByteOrderMark;
  writer.hasByteOrderMark = startsWith(bytes, kUtf8Mark, kUtf8MarkLength);
  if (writer.hasByteOrderMark) bytes.erase(0, kUtf8MarkLength);
  const IniEncoding encoding = writer.hasByteOrderMark ? IniEncoding::Utf8 : IniEncoding::Gbk;
  heldIndex = heldIndex && exists && writer.fileExists && stamp == writer.stamp &&
              hadByteOrderMark == writer.hasByteOrderMark && keepLength == stamp.size;
  const bool wasNormalized = heldIndex ? writer.fileIsNormalized : iniTextIsNormalized(bytes, encoding);
  writer.fileExists = exists;

  std::string text;
  const std::vector<RecordingWrite> texts = asFileTexts(writer.hasByteOrderMark, writes);
  Splice splice;
  const bool spliced = heldIndex && wasNormalized && spliceOneSection(writer, bytes, texts, text, splice);
  const bool normalized = spliced ? splice.normalized : applyWrites(bytes, encoding, wasNormalized, texts, text);
  const uint64_t mark = markLength(writer);
  const bool onlyAdds = exists && text.size() >= bytes.size() &&
                        text.compare(0, bytes.size(), bytes) == 0;
  if (onlyAdds && text.size() == bytes.size() && keepLength == stamp.size) {
    if (!heldIndex) indexIniText(bytes, encoding, writer.index);
    writer.fileIsNormalized = wasNormalized;
    writer.stamp = stamp;
    writer.holdsFile = true;
    return Try::Unchanged;
  }

  RecordingFileStamp written;
  RecordingFileOutcome outcome;
  uint64_t expectedSize = mark + text.size();
  if (onlyAdds) {
    const std::string addition = text.substr(bytes.size());
    outcome = appendToRecordingFile(writer.path, stamp, keepLength, addition, written);
    if (outcome == RecordingFileOutcome::Refused) {
      noteFailedAppend(writer, keepLength, addition);
      // The file as read is still what we hold: the tries that follow while
      // it refuses append at once, without reading it again.
      if (keepLength == stamp.size && wasNormalized) {
        if (!heldIndex) indexIniText(bytes, encoding, writer.index);
        writer.fileIsNormalized = true;
        writer.stamp = stamp;
        writer.holdsFile = true;
      }
      return Try::Failed;
    }
    bytes.clear();
    bytes.shrink_to_fit();
  } else {
    bytes.clear();
    bytes.shrink_to_fit();
    const std::string content = writer.hasByteOrderMark ? kUtf8Mark + text : std::string();
    const std::string& whole = writer.hasByteOrderMark ? content : text;
    if (!exists) {
      outcome = createRecordingFile(writer.path, whole, written);
    } else {
      outcome = writeRecordingCopy(writer.path, whole);
      if (outcome != RecordingFileOutcome::Done) return Try::Failed;
      outcome = swapInRecordingCopy(writer.path, stamp, written, writer.journalLeft);
      if (outcome == RecordingFileOutcome::FileChanged && copyTakenBackForMissingFile(writer, written)) {
        outcome = RecordingFileOutcome::Done;
      }
      writer.journalPending = outcome == RecordingFileOutcome::Interrupted;
      if (outcome == RecordingFileOutcome::Refused || writer.journalPending) {
        // The copy is kept: the next try only swaps it in (policy rule 3).
        writer.stamp = stamp;
        writer.copyKept = true;
        if (spliced) {
          writer.copyIndex = writer.index;
          indexAfterSplice(splice, writer.copyIndex);
        } else {
          indexIniText(text, encoding, writer.copyIndex);
        }
        writer.copyIsNormalized = normalized;
        writer.copySize = expectedSize;
        return Try::Failed;
      }
      if (outcome == RecordingFileOutcome::FileChanged) discardRecordingCopy(writer.path);
    }
  }
  if (outcome == RecordingFileOutcome::Refused) return Try::Failed;
  if (outcome != RecordingFileOutcome::Done) return Try::FileChanged;
  writer.fileExists = true;
  writer.fileIsNormalized = normalized;
  if (spliced) {
    indexAfterSplice(splice, writer.index);
  } else {
    indexIniText(text, encoding, writer.index);
  }
  adoptStamp(writer, written, expectedSize);
  return Try::Written;
}

Try writeOnce(RecordingWriter& writer, const std::vector<RecordingWrite>& writes) {
  bool heldIndex = false;
  if (writer.holdsFile && writer.fileExists && writer.fileIsNormalized) {
    switch (appendAtEnd(writer, asFileTexts(writer.hasByteOrderMark, writes))) {
      case Try::NotAtEnd: heldIndex = true; break;
      case Try::FileChanged: break;
      case Try::Written: return Try::Written;
      case Try::Unchanged: return Try::Unchanged;
      default: return Try::Failed;
    }
  }
  return writeWholeFile(writer, writes, heldIndex);
}

// Swaps in a copy kept from an earlier try, when it was made for the writes
// this batch starts with. True when the batch goes on with the writes after
// them (`applied` counts those taken in); false: stop with `result`.
bool swapInKeptCopy(RecordingWriter& writer, const std::vector<RecordingWrite>& writes, size_t& applied,
                    RecordingWriteResult& result) {
  if (!writer.copyKept) return true;
  writer.copyKept = false;
  const bool sameWrites =
      writes.size() >= writer.copyWrites && fingerprintOf(writes, writer.copyWrites) == writer.copyFingerprint;
  // A write in place that failed part way is finished whatever comes now: the
  // file may be torn, and the journal holds it whole.
  if (!sameWrites && !writer.journalPending) {
    discardRecordingCopy(writer.path);
    writer.holdsFile = false;
    return true;
  }
  RecordingFileStamp stamp;
  RecordingFileOutcome outcome = writer.journalPending
                                     ? finishRecordingJournal(writer.path, stamp, writer.journalLeft)
                                     : swapInRecordingCopy(writer.path, writer.stamp, stamp, writer.journalLeft);
  if (outcome == RecordingFileOutcome::FileChanged && copyTakenBackForMissingFile(writer, stamp)) {
    outcome = RecordingFileOutcome::Done;
  }
  if (outcome == RecordingFileOutcome::Interrupted) writer.journalPending = true;
  switch (outcome) {
    case RecordingFileOutcome::Done:
      writer.journalPending = false;
      if (!sameWrites) {
        writer.holdsFile = false;
        return true;
      }
      applied = writer.copyWrites;
      writer.index = writer.copyIndex;
      writer.fileIsNormalized = writer.copyIsNormalized;
      writer.fileExists = true;
      adoptStamp(writer, stamp, writer.copySize);
      return true;
    case RecordingFileOutcome::Refused:
    case RecordingFileOutcome::Interrupted:
      writer.copyKept = true;
      result = RecordingWriteResult::Failed;
      return false;
    default:  // the file changed meanwhile: the copy is out of date
      discardRecordingCopy(writer.path);
      writer.holdsFile = false;
      return true;
  }
}

}  // namespace

std::string iniTextAfterWrites(const std::string& text, IniEncoding encoding,
                               const std::vector<RecordingWrite>& writes) {
  std::string current = text;
  std::string next;
  for (const RecordingWrite& write : writes) {
    if (setIniValueInText(current, encoding, write.section, write.key, write.value, next).result.change !=
        IniChange::None) {
      current.swap(next);
    }
  }
  return current;
}

RecordingWriteResult writeRecordingValues(RecordingWriter& writer, const std::string& path,
                                          const std::vector<RecordingWrite>& writes, size_t& applied) {
  applied = 0;
  const std::string identity = recordingFileIdentity(path);
  if (writer.identity != identity) {
    writer = RecordingWriter{};
    writer.identity = identity;
  }
  writer.path = path;
  if (writer.journalLeft) writer.journalLeft = !discardRecordingJournal(path);
  RecordingWriteResult result = RecordingWriteResult::Written;
  if (!swapInKeptCopy(writer, writes, applied, result)) return result;
  if (applied == writes.size()) return RecordingWriteResult::Written;

  const size_t swapped = applied;
  const std::vector<RecordingWrite> rest(writes.begin() + static_cast<std::ptrdiff_t>(applied), writes.end());
  Try outcome = Try::FileChanged;
  for (int attempt = 0; attempt <= kChangedFileRetries && outcome == Try::FileChanged; ++attempt) {
    outcome = writeOnce(writer, rest);
  }
  if (writer.copyKept) {  // made for the writes after those swapped in, which the caller drops
    writer.copyWrites = rest.size();
    writer.copyFingerprint = fingerprintOf(rest, rest.size());
  }
  switch (outcome) {
    case Try::Written: applied = writes.size(); return RecordingWriteResult::Written;
    case Try::Unchanged:
      applied = writes.size();
      return swapped > 0 ? RecordingWriteResult::Written : RecordingWriteResult::Unchanged;
    case Try::Unsupported: return RecordingWriteResult::UnsupportedEncoding;
    default: return RecordingWriteResult::Failed;
  }
}

RecordingWriteResult writeRecordingValue(RecordingWriter& writer, const std::string& path,
                                         const std::string& section, const std::string& key,
                                         const std::string& value) {
  size_t applied = 0;
  return writeRecordingValues(writer, path, {RecordingWrite{section, key, value}}, applied);
}
