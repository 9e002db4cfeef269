#include "capture/line_resolution.h"

#include <string>

#include "app/shared_state.h"
#include "app/texts.h"
#include "recording/pending_writes.h"
#include "lookup/lookup_table.h"
#include "process/game_memory.h"

// The dialogue record's fields (line number at +4 is the tracker's).
constexpr int32_t kRecordKind = 0;
constexpr int32_t kRecordSlot = 12;        // speaker slot of ordinary lines
constexpr int32_t kKindThree = 3;          // lines whose speaker is given at +16 / +20
constexpr int32_t kKindThreeSlot = 16;
constexpr int32_t kKindThreeNameNumber = 20;

bool isNewLine(int32_t currentLineId, int32_t lastLineId) {
  return currentLineId >= kFirstRecordedLine && currentLineId != lastLineId;
}

std::string lookUpText(const char* alias, int32_t* key) {
  // A table that is not open gives nothing: never the other table's texts.
  if (!selectTable(alias)) return std::string();
  if (!findForward(keyColumnMatches, key)) {
    // A table that could not be searched from record 1 (a refused lock or
    // read) says nothing about the number: its current record is still the
    // one an earlier line left, whose text must not be taken for this one.
    if (!goToRecord(1)) return std::string();
    if (!findForward(keyColumnMatches, key) && lastTableError() != 0) return std::string();
  }
  ColumnValue text = readColumn(2);
  // A column 2 that holds no text gives an empty text.
  return text.kind == ColumnKind::Text ? text.bytes : std::string();
}

// A slot outside 1 to 9999 has no map entry; it gets 0, the value of an
// unfilled entry, so that its line is still recorded.
static int32_t mapSpeakerSlot(int32_t slot) {
  if (slot < 1 || slot > kSpeakerSlotCount) return 0;
  return loadRelaxed(sharedState().speakerMap[slot]);
}

static int32_t speakerNumberOf(int32_t pid, int32_t record) {
  auto readNumber = [&](int32_t offset) {
    return truncateGameFloat(readFloat(pid, gameAddressPlus(record, offset)));
  };
  if (readInt32(pid, gameAddressPlus(record, kRecordKind)) == kKindThree) {
    int32_t slot = readNumber(kKindThreeSlot);
    return slot != 0 ? mapSpeakerSlot(slot) : readNumber(kKindThreeNameNumber);
  }
  int32_t slot = readNumber(kRecordSlot);
  return slot < 1 ? 1 : mapSpeakerSlot(slot);
}

void resolveNewLine() {
  SharedState& state = sharedState();
  state.lastLineId = state.currentLineId;
  state.lineText = lookUpText("a", &state.lastLineId);
  state.speakerNumber = speakerNumberOf(loadRelaxed(state.gamePid), state.currentLineRecord);
  state.speakerName = lookUpText("b", &state.speakerNumber);

  // A line the file refuses waits to be written, and the read-out says so.
  writeRecordingLine(state.recordingIniPath, std::to_string(state.lastLineId), state.speakerName, state.lineText);
  showReadOut(state.speakerName + kSpeakerSeparator + state.lineText);
}
