// The layout of the scripted game's memory that the capture tests share: one
// dialogue list with one record, the conversation object, the scene word and
// the character table's two words. Each test puts its characters where it has
// room for them.
#pragma once

#include <cstdint>

#include "app/shared_state.h"
#include "fakes/fakes.h"

namespace scripted_game {

constexpr uint32_t kList = 0x1000;          // dialogue list header
constexpr uint32_t kEntries = 0x1100;       // its entry array
constexpr uint32_t kConversation = 0x2000;  // holds the conversation object's address
constexpr uint32_t kConversationObject = 0x3000;
constexpr uint32_t kRecord = 0x4000;        // the one dialogue record
constexpr uint32_t kRosterCount = 0x5000;
constexpr uint32_t kRosterTable = 0x5004;   // holds the entry-pointer array's address
constexpr uint32_t kSceneWatch = 0x5008;
constexpr int32_t kEntryOffset = 8;         // name number at +8, slot at +12

// Points the shared state at the game `pid` laid out as above, with the
// character table's entry pointers at `rosterPointers`, and fills the words
// every line needs: the list's one entry, the conversation kind, scene 1.
inline void placeScriptedGame(int32_t pid, uint32_t rosterPointers) {
  SharedState& state = sharedState();
  storeRelaxed(state.gamePid, pid);
  state.dialogueListAddr = kList;
  state.conversationAddr = kConversation;
  state.sceneWatchAddr = kSceneWatch;
  storeRelaxed(state.rosterCountAddr, kRosterCount);
  storeRelaxed(state.rosterTableAddr, kRosterTable);
  storeRelaxed(state.rosterEntryOffset, kEntryOffset);
  fakeGameMemory().pid = pid;
  pokeInt32(kList, kEntries);
  pokeInt32(kList + 8, 1);
  pokeInt32(kEntries, kRecord);
  pokeInt32(kConversation, kConversationObject);
  pokeInt32(kConversationObject + 796, 7);
  pokeInt32(kSceneWatch, 1);
  pokeInt32(kRosterTable, rosterPointers);
}

}  // namespace scripted_game
