#include "capture/pending_writes.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <vector>

#include "app/shared_state.h"
#include "app/texts.h"
#include "platform/recording_disk.h"
#include "ui/controls.h"

// What the writes of one tick may spend waiting out short refusals.
constexpr uint32_t kTickWaitAllowanceMs = 20;

// Queues one key write behind the others; a write already waiting for the
// same key takes the newer value where it stands, which leaves the file as
// the two writes one after the other would.
static void queueWrite(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& value, RecordingKeyWrite refusal) {
  for (PendingRecordingWrite& write : sharedState().pendingWrites) {
    if (write.path == path && write.section == section && write.key == key) {
      write.value = value;
      return;
    }
  }
  sharedState().pendingWrites.push_back(PendingRecordingWrite{path, section, key, value, refusal});
}

// Why the writes for `path` wait: the refusal of the oldest, the one tried
// last. Written when none wait.
static RecordingKeyWrite waitingRefusal(const std::string& path) {
  for (const PendingRecordingWrite& write : sharedState().pendingWrites) {
    if (write.path == path) return write.refusal;
  }
  return RecordingKeyWrite::Written;
}

static void writeKey(const std::string& path, const std::string& section, const std::string& key,
                     const std::string& value) {
  // Behind writes that still wait for the file, a key waits too: it must not
  // overtake them.
  RecordingKeyWrite result = waitingRefusal(path);
  if (result == RecordingKeyWrite::Written) result = writeRecordingKey(section, key, value, path);
  if (result != RecordingKeyWrite::Written) queueWrite(path, section, key, value, result);
}

void writeRecordingLine(const std::string& path, const std::string& section, const std::string& speaker,
                        const std::string& text) {
  writeKey(path, section, "s", speaker);
  writeKey(path, section, "c", text);
}

static void makeWaitingWrites(const std::string& path) {
  std::vector<PendingRecordingWrite>& writes = sharedState().pendingWrites;
  for (size_t i = 0; i < writes.size();) {
    PendingRecordingWrite& write = writes[i];
    if (write.path != path) {
      ++i;
      continue;
    }
    write.refusal = writeRecordingKey(write.section, write.key, write.value, write.path);
    if (write.refusal != RecordingKeyWrite::Written) return;  // the later ones must not overtake it
    writes.erase(writes.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

static const char* refusalText(RecordingKeyWrite refusal) {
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
static std::string pendingNotice() {
  const std::string& path = sharedState().recordingIniPath;
  int32_t lines = pendingLineCount(path);
  if (lines == 0) return std::string();
  return kOpeningParenthesis + std::to_string(lines) + kPendingLines + refusalText(waitingRefusal(path)) +
         kClosingParenthesis;
}

static void showReadOutWith(const std::string& notice) {
  SharedState& state = sharedState();
  state.pendingNoticeShown = notice;
  std::string shown = state.readOutText;
  if (!notice.empty()) shown += (shown.empty() ? "" : "\r\n") + notice;
  setEditText(ControlId::编辑框2, shown);
}

void showReadOut(const std::string& text) {
  sharedState().readOutText = text;
  showReadOutWith(pendingNotice());
}

// The read-out is set again only when its notice changes, not on every tick.
static void refreshReadOutNotice() {
  std::string notice = pendingNotice();
  if (notice != sharedState().pendingNoticeShown) showReadOutWith(notice);
}

void retryPendingWrites(const std::string& path) {
  setRecordingWaitAllowance(kTickWaitAllowanceMs);
  if (sharedState().pendingWrites.empty() && sharedState().pendingNoticeShown.empty()) return;
  makeWaitingWrites(path);
  refreshReadOutNotice();
}

// The files with writes waiting, in the order their first writes were refused.
static std::vector<std::string> waitingPaths() {
  std::vector<std::string> paths;
  for (const PendingRecordingWrite& write : sharedState().pendingWrites) {
    if (std::find(paths.begin(), paths.end(), write.path) == paths.end()) paths.push_back(write.path);
  }
  return paths;
}

void retryAllPendingWrites() {
  for (const std::string& path : waitingPaths()) retryPendingWrites(path);
}

int32_t pendingLineCount(const std::string& path) {
  std::set<std::string> sections;
  for (const PendingRecordingWrite& write : sharedState().pendingWrites) {
    if (write.path == path) sections.insert(write.section);
  }
  return static_cast<int32_t>(sections.size());
}

std::string unwrittenLinesReport() {
  std::string report;
  for (const std::string& path : waitingPaths()) {
    report += std::to_string(pendingLineCount(path)) + kUnwrittenLines + "\r\n" + path + "\r\n" +
              kOpeningParenthesis + refusalText(waitingRefusal(path)) + kClosingParenthesis + "\r\n\r\n";
  }
  return report.empty() ? report : report + kUnwrittenChoice;
}
