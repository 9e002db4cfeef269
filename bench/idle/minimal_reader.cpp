// The least a reader of the game can do while a line is held: every 50 ms the
// game reads of one idle capture tick, each opening the game process, reading
// and closing it as the tool does, and nothing else. bench/idle/run measures
// its CPU beside the tool's.
//
// Which reads an idle tick makes (addresses, sizes, their number) depends on
// the game's state, so it is learnt, not written down twice: one capture tick
// of the tool's own code runs here first against the game, with the seam below
// the typed reads noting each read, exactly as the tool would have made it.
// With --timer the reads are made on the WM_TIMER messages of a 50 ms timer,
// as the tool's window gets its ticks, in place of a plain pause.
// usage: minimal_reader [--timer] SECONDS (the game, Pal5.exe, holding a line)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "attach/build_table.h"
#include "capture/capture_handlers.h"
#include "capture/conversation_tracker.h"
#include "capture/speaker_scan.h"
#include "process/game_memory.h"
#include "process/process_lookup.h"

namespace {

struct GameRead {
  uint32_t address;
  size_t size;
};

bool learning = false;
std::vector<GameRead> tickReads;

bool readOnce(int32_t pid, uint32_t address, void* buffer, size_t size) {
  HANDLE process = OpenProcess(PROCESS_VM_READ, FALSE, static_cast<DWORD>(pid));
  SIZE_T bytesRead = 0;
  BOOL ok = process != nullptr && ReadProcessMemory(process, reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(address)),
                                                    buffer, size, &bytesRead);
  if (process != nullptr) CloseHandle(process);
  return ok && bytesRead == size;
}

}  // namespace

// In place of the tool's own (platform/game_memory_win.cpp, which this program
// then does not link): the same read, noted while a tick is being learnt.
bool readGameMemory(int32_t pid, uint32_t address, void* buffer, size_t size) {
  if (learning) tickReads.push_back({address, size});
  return readOnce(pid, address, buffer, size);
}

int main(int argc, char** argv) {
  const bool onTimer = argc == 3 && std::string(argv[1]) == "--timer";
  const int seconds = argc == 2 || onTimer ? std::atoi(argv[argc - 1]) : 0;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: minimal_reader [--timer] SECONDS\n");
    return 2;
  }
  const int32_t pid = findProcessId(kGameExeName);
  if (pid == 0) {
    std::fprintf(stderr, "minimal_reader: %s is not running\n", kGameExeName);
    return 1;
  }
  // As a recording starts (the first known build), then ticks until the line
  // on screen has been taken, and one more tick to learn.
  SharedState& state = sharedState();
  applyBuildProfile(state, kBuildTable[0].profile);
  storeRelaxed(state.gamePid, pid);
  state.sceneWatchValue = readInt32(pid, state.sceneWatchAddr);
  storeRelaxed(state.rosterCountSeen, readInt32(pid, loadRelaxed(state.rosterCountAddr)));
  scanSpeakerTable();
  trackConversation();
  state.lastLineId = state.currentLineId;
  for (int i = 0; i < 5; ++i) trackerTick();
  learning = true;
  trackerTick();
  learning = false;
  if (state.lastLineId <= 50000 || tickReads.empty()) {
    std::fprintf(stderr, "minimal_reader: the game holds no line (%d)\n", static_cast<int>(state.lastLineId));
    return 1;
  }
  std::printf("minimal_reader: %u reads a tick\n", static_cast<unsigned>(tickReads.size()));
  std::fflush(stdout);

  const DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
  char buffer[8];
  auto tick = [&] {
    for (const GameRead& read : tickReads) readOnce(pid, read.address, buffer, read.size);
  };
  if (!onTimer) {
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
      tick();
      Sleep(50);
    }
    return 0;
  }
  SetTimer(nullptr, 0, 50, nullptr);  // a thread timer: WM_TIMER without a window
  MSG message;
  while (static_cast<LONG>(end - GetTickCount()) > 0 && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) tick();
  }
  return 0;
}
