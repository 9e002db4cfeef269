/*
 * Refused recording writes wait in per-file queues in sharedState().pendingWrites, found by
 * recordingFileKey of the path. writeRecordingLine makes a fresh write directly, with a wait
 * allowance, only when that file has no queue. Otherwise it appends to the queue so nothing
 * overtakes earlier writes. retryPendingWrites replays every queue with no allowance, drops
 * emptied queues, then refreshes the read-out. The read-out is readOutText plus a notice built
 * from the current file's queue, and pendingNoticeShown remembers the last notice so the edit box
 * is set only when it changes.
 */
#include "recording/pending_writes.h"

#include <cstddef>
#include <set>
#include <vector>

#include "app/shared_state.h"
#include "app/texts.h"
#include "recording/recording_policy.h"
#include "ui/controls.h"

namespace {

PendingRecordingFile* queueOf(const std::string& identity) {
  for (PendingRecordingFile& file : sharedState().pendingWrites) {
    if (file.identity == identity) return &file;
  }
  return nullptr;
}

// Makes the file's waiting writes as one batch and drops those now in it.
void makeWaitingWrites(PendingRecordingFile& file) {
  size_t applied = 0;
  // writeRecordingKeys reports in `applied` how many leading writes went in. Only those are
  // erased, so the rest keep their order, and the refusal is kept for the notice.
  file.refusal = writeRecordingKeys(file.path, file.writes, applied);
  file.writes.erase(file.writes.begin(), file.writes.begin() + static_cast<std::ptrdiff_t>(applied));
}

void dropEmptyQueues() {
  std::vector<PendingRecordingFile>& files = sharedState().pendingWrites;
  // Counting down keeps erasures from shifting entries not yet visited, and `i-- > 0` also ends at
  // once on an empty vector.
  for (size_t i = files.size(); i-- > 0;) {
    if (files[i].writes.empty()) files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Distinct sections are counted, not writes: queued writes to sections A, A, B give 2 lines.
int32_t linesWaiting(const PendingRecordingFile* file) {
  if (file == nullptr) return 0;
  std::set<std::string> sections;
  for (const RecordingWrite& write : file->writes) sections.insert(write.section);
  return static_cast<int32_t>(sections.size());
}

const char* refusalText(RecordingKeyWrite refusal) {
  switch (refusal) {
    case RecordingKeyWrite::InUse: return kRefusedInUse;
    case RecordingKeyWrite::NoPermission: return kRefusedNoPermission;
    case RecordingKeyWrite::BadPath: return kRefusedBadPath;
    case RecordingKeyWrite::DiskFull: return kRefusedDiskFull;
    case RecordingKeyWrite::Utf16File: return kRefusedUtf16;
    default: return kRefusedOther;
  }
}

// "（N句等待写入：why）" for the current recording file; empty when nothing waits.
std::string pendingNotice() {
  // The file may be null; linesWaiting then gives 0, so file->refusal is read only when lines are
  // waiting.
  const PendingRecordingFile* file = queueOf(recordingFileKey(sharedState().recordingIniPath));
  const int32_t lines = linesWaiting(file);
  if (lines == 0) return std::string();
  return kOpeningParenthesis + std::to_string(lines) + kPendingLines + refusalText(file->refusal) +
         kClosingParenthesis;
}

void showReadOutWith(const std::string& notice) {
  SharedState& state = sharedState();
  state.pendingNoticeShown = notice;
  std::string shown = state.readOutText;
  // A read-out "abc" with a notice gives "abc\r\n" plus the notice; an empty read-out shows the
  // notice alone.
  if (!notice.empty()) shown += (shown.empty() ? "" : "\r\n") + notice;
  setEditText(ControlId::编辑框2, shown);
}

// The read-out is set again only when its notice changes, not on every tick.
void refreshReadOutNotice() {
  std::string notice = pendingNotice();
  if (notice != sharedState().pendingNoticeShown) showReadOutWith(notice);
}

}  // namespace

void writeRecordingLine(const std::string& path, const std::string& section, const std::string& speaker,
                        const std::string& text) {
  std::vector<RecordingWrite> writes = {RecordingWrite{section, "s", speaker}, RecordingWrite{section, "c", text}};
  const std::string identity = recordingFileKey(path);
  // Behind writes that still wait for the file, the line waits too: it must
  // not overtake them.
  if (PendingRecordingFile* file = queueOf(identity)) {
    file->writes.insert(file->writes.end(), writes.begin(), writes.end());
    return;
  }
  // The allowance is granted for this one write and reset to 0 after it, so later calls make a
  // single try.
  setRecordingWaitAllowance(kFreshWriteWaitMs);
  size_t applied = 0;
  const RecordingKeyWrite result = writeRecordingKeys(path, writes, applied);
  setRecordingWaitAllowance(0);
  // When some writes are refused, only the unapplied tail is queued, together with the refusal.
  if (applied == writes.size()) return;
  writes.erase(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(applied));
  sharedState().pendingWrites.push_back(PendingRecordingFile{identity, path, writes, result});
}

void retryPendingWrites() {
  SharedState& state = sharedState();
  // With queues empty but a notice still shown, the code goes on so that refreshReadOutNotice
  // clears it.
  if (state.pendingWrites.empty() && state.pendingNoticeShown.empty()) return;
  setRecordingWaitAllowance(0);
  for (PendingRecordingFile& file : state.pendingWrites) makeWaitingWrites(file);
  dropEmptyQueues();
  refreshReadOutNotice();
}

int32_t pendingLineCount(const std::string& path) { return linesWaiting(queueOf(recordingFileKey(path))); }

int32_t pendingLineCountOfAllFiles() {
  int32_t lines = 0;
  for (const PendingRecordingFile& file : sharedState().pendingWrites) lines += linesWaiting(&file);
  return lines;
}

void showReadOut(const std::string& text) {
  sharedState().readOutText = text;
  showReadOutWith(pendingNotice());
}

std::string unwrittenLinesReport() {
  std::string report;
  for (const PendingRecordingFile& file : sharedState().pendingWrites) {
    report += std::to_string(linesWaiting(&file)) + kUnwrittenLines + "\r\n" + file.path + "\r\n" +
              kOpeningParenthesis + refusalText(file.refusal) + kClosingParenthesis + "\r\n\r\n";
  }
  // kUnwrittenChoice is added only when at least one file has writes waiting.
  return report.empty() ? report : report + kUnwrittenChoice;
}

void giveUpPendingWrites() {
  for (const PendingRecordingFile& file : sharedState().pendingWrites) giveUpRecordingCopy(file.path);
  sharedState().pendingWrites.clear();
}
