// The recording file: an INI file with one section per line number and the
// keys "s" (speaker) and "c" (line text). Texts are GBK bytes, written as they are.
#pragma once

#include <string>

// What became of a key written into the recording file.
enum class RecordingKeyWrite {
  Written,       // or the key already held that value
  InUse,         // another program has the file open without sharing it
  NoPermission,  // a read-only file, or no right to write there
  BadPath,       // no such folder, or a base name no file can have
  DiskFull,
  Utf16File,     // a file saved as UTF-16, left alone rather than mixed with GBK lines
  Refused,       // for any other reason
};

// Sets one key of one section; the file and the section are created when
// missing, an existing key keeps its place. A key the file refuses leaves the
// file as it was.
RecordingKeyWrite writeRecordingKey(const std::string& section, const std::string& key, const std::string& value,
                                    const std::string& path);
