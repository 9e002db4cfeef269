#include "capture/recording_file.h"

#include "capture/recording_path.h"
#include "capture/recording_writer.h"

static RecordingKeyWrite keyWriteRefusedBy(RecordingRefusal refusal) {
  switch (refusal) {
    case RecordingRefusal::InUse: return RecordingKeyWrite::InUse;
    case RecordingRefusal::NoPermission: return RecordingKeyWrite::NoPermission;
    case RecordingRefusal::BadPath: return RecordingKeyWrite::BadPath;
    case RecordingRefusal::DiskFull: return RecordingKeyWrite::DiskFull;
    default: return RecordingKeyWrite::Refused;
  }
}

RecordingKeyWrite writeRecordingKey(const std::string& section, const std::string& key, const std::string& value,
                                    const std::string& path) {
  // The tool's own writer, in place of WritePrivateProfileStringA: the same
  // file, byte for byte, at a cost that does not grow with the recording, and
  // without passing the GBK texts and the path through the system's code page.
  // It keeps the file it writes in memory between lines (window thread only).
  static RecordingWriter writer;
  // A name Windows would take for a device, a data stream of another file or
  // a file under another name is refused before the system sees it.
  if (!isWritableRecordingPath(path)) return RecordingKeyWrite::BadPath;
  switch (writeRecordingValue(writer, path, section, key, value)) {
    case RecordingWriteResult::Written:
    case RecordingWriteResult::Unchanged: return RecordingKeyWrite::Written;
    case RecordingWriteResult::UnsupportedEncoding: return RecordingKeyWrite::Utf16File;
    default: return keyWriteRefusedBy(lastRecordingRefusal());
  }
}
