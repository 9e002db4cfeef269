// The tool's own writer of the recording file. Every batch of writes leaves
// the file exactly as the system's INI writer would with code page 936, had it
// made the writes one by one in their order, but costs the same at the
// 50,000th line as at the first, in time and in memory: between writes it
// keeps only the file's section names (a few bytes each) and its last section,
// new lines are appended to the end of the file, and the file is read again
// only when another program has changed it or a line recorded earlier
// changes. What it does when the file refuses is in recording_policy.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recording/recording_disk.h"
#include "recording/recording_format.h"

// One key to set: `key` of `section` to `value` (GBK texts).
struct RecordingWrite {
  std::string section, key, value;
};
inline bool operator==(const RecordingWrite& a, const RecordingWrite& b) {
  return a.section == b.section && a.key == b.key && a.value == b.value;
}

struct RecordingWriter {
  std::string identity;           // the file held (recordingFileIdentity); empty: none
  std::string path;               // how it was last named
  bool holdsFile = false;         // `index` and `stamp` are the file as it was after our last look
  bool fileExists = false;
  bool hasByteOrderMark = false;  // UTF-8 file: texts are converted from GBK
  IniTextIndex index;
  RecordingFileStamp stamp;
  // The file holds exactly what writing it back would give, so an addition at
  // its end can be appended; a file edited by hand is first rewritten in full.
  bool fileIsNormalized = false;
  // An append that failed and may have left part of its bytes at the end
  // (its cutting back failed too): those bytes at that offset are ours, and
  // are cut off at the next read. Empty: none.
  std::string failedAppend;
  uint64_t failedAppendAt = 0;
  // A new copy written and flushed but not yet swapped in: the file made from
  // the one with `stamp` by the first `copyWrites` writes of a batch
  // (`copyFingerprint` tells them), with what the writer will then hold.
  bool copyKept = false;
  size_t copyWrites = 0;
  uint64_t copyFingerprint = 0;
  bool journalPending = false;  // the copy became the journal of a write in place that failed part way
  bool journalLeft = false;     // a journal not removed after a whole write
  IniTextIndex copyIndex;
  bool copyIsNormalized = false;
  uint64_t copySize = 0;
};

enum class RecordingWriteResult {
  Written,
  Unchanged,            // every key already held its value; the file was not touched
  Failed,               // the file could not be read or written; lastRecordingRefusal says why
  UnsupportedEncoding,  // a UTF-16 file; left alone rather than mixed with GBK lines
};

// Makes `writes` in the file at `path` (a GBK path), in order. `applied` is
// how many of them are in the file afterwards: all of them unless the result
// is Failed or UnsupportedEncoding, when a kept copy may already have taken a
// first part of them in.
RecordingWriteResult writeRecordingValues(RecordingWriter& writer, const std::string& path,
                                          const std::vector<RecordingWrite>& writes, size_t& applied);

// One key alone.
RecordingWriteResult writeRecordingValue(RecordingWriter& writer, const std::string& path,
                                         const std::string& section, const std::string& key,
                                         const std::string& value);

// The reference the writer keeps to: `text` after each write made by the
// system's writer, one by one (each reads the file afresh and writes it back).
std::string iniTextAfterWrites(const std::string& text, IniEncoding encoding,
                               const std::vector<RecordingWrite>& writes);
