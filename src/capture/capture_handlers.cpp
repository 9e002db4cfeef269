#include "capture/capture_handlers.h"

#include "app/shared_state.h"
#include "app/texts.h"
#include "capture/conversation_tracker.h"
#include "capture/line_resolution.h"
#include "capture/pending_writes.h"
#include "capture/recording_control.h"
#include "capture/speaker_scan.h"
#include "ui/controls.h"

void trackerTick() {
  SharedState& state = sharedState();
  trackConversation();
  retryPendingWrites(state.recordingIniPath);  // before a new line, which must not overtake them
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
    retryAllPendingWrites();
    std::string report = unwrittenLinesReport();
    if (report.empty()) return;
    if (!askRetryOrGiveUp(report)) break;
  }
  sharedState().pendingWrites.clear();  // the player chose to close without them
}
