#include "capture/capture_handlers.h"

#include "app/shared_state.h"
#include "app/texts.h"
#include "capture/conversation_tracker.h"
#include "capture/line_resolution.h"
#include "recording/pending_writes.h"
#include "capture/recording_control.h"
#include "capture/speaker_scan.h"
#include "ui/controls.h"

void trackerTick() {
  SharedState& state = sharedState();
  // Stopped with writes still waiting (a scanner holding the new copy that
  // blanks the last line, say): the ticks only try them again, until none waits.
  if (readButtonCaption(ControlId::按钮1) == kStartRecording) {
    retryPendingWrites();
    if (pendingLineCountOfAllFiles() == 0) setTimerPeriod(ControlId::时钟1, 0);
    return;
  }
  trackConversation();
  retryPendingWrites();  // before a new line, which must not overtake them
  if (isNewLine(state.currentLineId, state.lastLineId)) resolveNewLine();
  checkRescan();
}

void onStartButtonClicked() {
  if (readButtonCaption(ControlId::按钮1) == kStartRecording) {
    startRecording();
  } else {
    stopRecording();
  }
}

void onDiscardButtonClicked() {
  if (readButtonCaption(ControlId::按钮1) == kStopRecording) discardLastLine();
}

void onWindowClosing() {
  for (;;) {
    retryPendingWrites();
    std::string report = unwrittenLinesReport();
    if (report.empty()) return;
    if (!askRetryOrGiveUp(report)) break;
  }
  giveUpPendingWrites();  // the player chose to close without them
}

bool onSessionEnding(std::string& blockReason) {
  retryPendingWrites();
  const int32_t lines = pendingLineCountOfAllFiles();
  if (lines == 0) return true;
  blockReason = std::to_string(lines) + kSessionBlockReason;
  return false;
}

void onSessionEnd() { retryPendingWrites(); }
