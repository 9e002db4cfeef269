#include "recording/recording_file.h"

#include <map>

#include "recording/recording_path.h"

namespace {

RecordingKeyWrite keyWriteRefusedBy(RecordingRefusal refusal) {
  switch (refusal) {
    case RecordingRefusal::InUse: return RecordingKeyWrite::InUse;
    case RecordingRefusal::NoPermission: return RecordingKeyWrite::NoPermission;
    case RecordingRefusal::BadPath: return RecordingKeyWrite::BadPath;
    case RecordingRefusal::DiskFull: return RecordingKeyWrite::DiskFull;
    default: return RecordingKeyWrite::Refused;
  }
}

// The tool's own writer, in place of WritePrivateProfileStringA: the same
// file, byte for byte, at a cost that does not grow with the recording, and
// without passing the GBK texts and the path through the system's code page.
// It keeps what it knows of each file it writes between lines, a kept copy
// among it (window thread only).
RecordingWriter& writerFor(const std::string& path) {
  static std::map<std::string, RecordingWriter> writers;
  return writers[recordingFileIdentity(path)];
}

}  // namespace

RecordingKeyWrite writeRecordingKeys(const std::string& path, const std::vector<RecordingWrite>& writes,
                                     size_t& applied) {
  applied = 0;
  // A name Windows would take for a device, a data stream of another file or
  // a file under another name is refused before the system sees it.
  if (!isWritableRecordingPath(path)) return RecordingKeyWrite::BadPath;
  switch (writeRecordingValues(writerFor(path), path, writes, applied)) {
    case RecordingWriteResult::Written:
    case RecordingWriteResult::Unchanged: return RecordingKeyWrite::Written;
    case RecordingWriteResult::UnsupportedEncoding: return RecordingKeyWrite::Utf16File;
    default: return keyWriteRefusedBy(lastRecordingRefusal());
  }
}

RecordingKeyWrite writeRecordingKey(const std::string& section, const std::string& key, const std::string& value,
                                    const std::string& path) {
  size_t applied = 0;
  return writeRecordingKeys(path, {RecordingWrite{section, key, value}}, applied);
}

std::string recordingFileKey(const std::string& path) { return recordingFileIdentity(path); }

RecordingRecovery recoverRecording(const std::string& path) {
  if (!isWritableRecordingPath(path)) return RecordingRecovery::Nothing;
  return recoverRecordingFile(path);
}

void giveUpRecordingCopy(const std::string& path) {
  RecordingWriter& writer = writerFor(path);
  if (writer.copyKept) {
    discardRecordingCopy(writer.path);
    writer = RecordingWriter{};
  }
}
