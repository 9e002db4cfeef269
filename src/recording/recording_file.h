// The recording file: an INI file with one section per line number and the
// keys "s" (speaker) and "c" (line text). Texts are GBK bytes, written as they are.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "recording/recording_writer.h"

// What became of writes into the recording file.
enum class RecordingKeyWrite {
  Written,       // or the keys already held those values
  InUse,         // another program has the file open without sharing it
  NoPermission,  // a read-only file, or no right to write there
  BadPath,       // no such folder, or a base name no file can have
  DiskFull,
  Utf16File,     // a file saved as UTF-16, left alone rather than mixed with GBK lines
  Refused,       // for any other reason
};

// Sets the keys, in order; the file and the sections are created when
// missing, an existing key keeps its place. `applied`: how many of the writes
// are in the file afterwards (all of them when Written). The file is never
// left torn: what was not applied left it as it was.
RecordingKeyWrite writeRecordingKeys(const std::string& path, const std::vector<RecordingWrite>& writes,
                                     size_t& applied);

// One key alone.
RecordingKeyWrite writeRecordingKey(const std::string& section, const std::string& key, const std::string& value,
                                    const std::string& path);

// The file `path` names, however it is spelled (recording_disk.h).
std::string recordingFileKey(const std::string& path);

// Puts right what an interrupted replacement of the file left (recording_disk.h).
RecordingRecovery recoverRecording(const std::string& path);

// Removes a new copy kept for writes the player chose to give up.
void giveUpRecordingCopy(const std::string& path);
