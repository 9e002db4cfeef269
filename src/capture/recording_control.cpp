#include "capture/recording_control.h"

#include <chrono>
#include <string>
#include <thread>

#include "app/shared_state.h"
#include "app/startup.h"
#include "app/texts.h"
#include "recording/pending_writes.h"
#include "recording/recording_file.h"
#include "capture/speaker_scan.h"
#include "lookup/lookup_table.h"
#include "lookup/table_format.h"
#include "process/game_memory.h"
#include "ui/controls.h"

constexpr int32_t kCaptureTickMs = 50;
constexpr int kDiscardWaitMs = 200;

static std::string runDirectoryFile(const std::string& name) { return runDirectory() + "\\" + name; }

// Why a table did not open, in the player's words: the reasons a player can
// put right have their own text, any other shows its code.
static std::string tableOpenReason(int32_t code) {
  switch (code) {
    case kNoSuchFile: return kTableMissing;
    case -6: return kTableNotWritable;  // opening repairs the table, so it must be writable
    case -12:  // opened by another program without sharing
    case kLockConflict: return kTableInUse;
    case kBadSideFile:
    case kSideVersionMismatch: return kTableSideFileBad;
    case kProtectedTable: return kTableProtected;
    case kBadTable:
    case kNewerVersion:
    case kSlotUnreadable:
    case kBlockReadShort:
    case kMalformedChain: return kTableDamaged;
    default: return kTableErrorCode + std::to_string(code) + kClosingParenthesis;
  }
}

static void addNoticeLine(std::string& notice, const std::string& line) {
  if (!notice.empty()) notice += "\r\n";
  notice += line;
}

// Opens one lookup table; a table that did not open adds a line to `notice`.
// Still open from a recording ended with 按钮2 is not a failure: that table is
// used as it stands.
static void openLookupTable(const char* fileName, const char* alias, std::string& notice) {
  if (openTable(runDirectoryFile(fileName), alias)) return;
  int32_t code = lastTableError();
  if (code == kAlreadyOpen) return;
  addNoticeLine(notice, kTableOpenFailed + std::string(fileName) + tableOpenReason(code));
}

void startRecording() {
  SharedState& state = sharedState();
  const int32_t pid = loadRelaxed(state.gamePid);
  // The game's values of this moment, so that the first tick does not repeat
  // the scan made here.
  state.sceneWatchValue = readInt32(pid, state.sceneWatchAddr);
  storeRelaxed(state.rosterCountSeen, readInt32(pid, loadRelaxed(state.rosterCountAddr)));
  state.lastLineId = -1;
  scanSpeakerTable();
  // A table that did not open is named in the read-out at once, since every
  // line would be recorded without its texts; recording starts all the same.
  std::string notice;
  openLookupTable(kLineTableFile, "a", notice);
  openLookupTable(kNameTableFile, "b", notice);
  state.recordingIniPath = runDirectoryFile(readEditText(ControlId::编辑框1) + kRecordingSuffix);
  // What an interrupted replacement of the file left (a crash, a power loss)
  // is put right before anything is added, and the player told.
  switch (recoverRecording(state.recordingIniPath)) {
    case RecordingRecovery::CopyTakenBack:
    case RecordingRecovery::MendedFromJournal: addNoticeLine(notice, kRecordingRecovered); break;
    case RecordingRecovery::Failed: addNoticeLine(notice, kRecordingNotRecovered); break;
    case RecordingRecovery::Nothing: break;
  }
  if (!notice.empty()) showReadOut(notice);
  setTimerPeriod(ControlId::时钟1, kCaptureTickMs);
  setButtonCaption(ControlId::按钮1, kStopRecording);
}

// After recording stops, the capture timer goes on while writes wait.
static void keepTryingWaitingWrites() {
  if (pendingLineCountOfAllFiles() > 0) setTimerPeriod(ControlId::时钟1, kCaptureTickMs);
}

void stopRecording() {
  setTimerPeriod(ControlId::时钟1, 0);
  setButtonCaption(ControlId::按钮1, kStartRecording);
  closeAllTables();
  // What still waits after this try is tried again on every tick until it is
  // written (the ticks then record nothing), when recording into this file
  // starts again, and when the window closes.
  retryPendingWrites();
  keepTryingWaitingWrites();
}

void discardLastLine() {
  SharedState& state = sharedState();
  setTimerPeriod(ControlId::时钟1, 0);
  setButtonCaption(ControlId::按钮1, kStartRecording);
  std::this_thread::sleep_for(std::chrono::milliseconds(kDiscardWaitMs));
  // The blanking joins the writes still waiting for the file, if any: a line
  // that waits itself is then written blank.
  retryPendingWrites();
  writeRecordingLine(state.recordingIniPath, std::to_string(state.lastLineId), "", "");
  showReadOut(std::string());
  keepTryingWaitingWrites();
}
