#include "capture/recording_file.h"
#include "fakes/fakes.h"

FakeRecordingFile& fakeRecordingFile() {
  static FakeRecordingFile file;
  return file;
}

void resetFakeRecordingFile() { fakeRecordingFile() = FakeRecordingFile(); }

RecordingKeyWrite writeRecordingKey(const std::string& section, const std::string& key, const std::string& value,
                                    const std::string& path) {
  FakeRecordingFile& file = fakeRecordingFile();
  if (file.refusal != RecordingKeyWrite::Written) {
    ++file.refused;
    return file.refusal;
  }
  file.writes.push_back({section, key, value, path});
  return RecordingKeyWrite::Written;
}
