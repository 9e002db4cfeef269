/*
 * Stands in for the recording file layer with one process-wide FakeRecordingFile: writes are
 * appended to its writes list with their path unless a refusal is scripted, in which case the
 * refusal is counted and returned with nothing applied, and recovery returns the scripted result.
 */
#include "fakes/fakes.h"
#include "recording/recording_file.h"

FakeRecordingFile& fakeRecordingFile() {
  static FakeRecordingFile file;
  return file;
}

void resetFakeRecordingFile() { fakeRecordingFile() = FakeRecordingFile(); }

RecordingKeyWrite writeRecordingKeys(const std::string& path, const std::vector<RecordingWrite>& writes,
                                     size_t& applied) {
  FakeRecordingFile& file = fakeRecordingFile();
  applied = 0;
  // A refusal rejects the whole batch: applied stays 0 and no write is kept.
  if (file.refusal != RecordingKeyWrite::Written) {
    ++file.refused;
    return file.refusal;
  }
  for (const RecordingWrite& write : writes) file.writes.push_back({write.section, write.key, write.value, path});
  applied = writes.size();
  return RecordingKeyWrite::Written;
}

RecordingKeyWrite writeRecordingKey(const std::string& section, const std::string& key, const std::string& value,
                                    const std::string& path) {
  size_t applied = 0;
  return writeRecordingKeys(path, {RecordingWrite{section, key, value}}, applied);
}

std::string recordingFileKey(const std::string& path) {
  // Only ASCII A-Z are lowered, so "C:/A.INI" and "c:/a.ini" give the same key.
  std::string key = path;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

RecordingRecovery recoverRecording(const std::string&) { return fakeRecordingFile().recovery; }

void giveUpRecordingCopy(const std::string&) {}
