// What one capture tick costs, against the 50 ms between ticks: the simulated
// game runs as its own process (so every read crosses processes as with the
// real game), the line table has 100,000 records and the character table 200
// entries. Measured in one run:
//   - a tick with no new line (the tracker's reads and the rescan check),
//   - a tick that records a line found at the line table's current record,
//   - a tick whose line is missing from the table (two whole-table searches),
//     both writing the line into a recording file of their own (a file the
//     line is already in with the same texts would not be touched at all),
//   - a tick that writes a line the recording file refused before (both keys
//     waiting, the file free again), and a tick whose retry the file still
//     refuses (another program holds it: the short waits of up to 20 ms),
//   - a speaker scan of the 200 entries (1,201 reads; it runs on a worker),
//   - on a recording of 50,000 lines (4 MB): a tick while a line waits for
//     the file another program holds (the retry must not read the file, so it
//     costs about what a tick with nothing to do costs; the two measured in
//     turns), and a tick that records a line again with other texts (the file
//     read, one new copy written, flushed and swapped in), against one plain
//     copy of that file with CopyFileW and one read, written and flushed,
// each the median of several tries, printed with its share of the tick.
// usage: capture_bench PAL5_EXE (the simulated game padded as the first build)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../median_time.h"
#include "app/shared_state.h"
#include "app/texts.h"
#include "attach/build_table.h"
#include "capture/capture_handlers.h"
#include "capture/speaker_scan.h"
#include "lookup/lookup_table.h"
#include "platform/gbk_wide_win.h"
#include "process/game_memory.h"
#include "recording/pending_writes.h"
#include "tabletool/tabletool.h"

namespace {

constexpr double kTickMs = 50.0;
constexpr int kLineRecords = 100000;
constexpr int kCharacters = 200;
constexpr int32_t kMissingLine = 300000;
constexpr int kLargeLines = 50000;

// Also in game reads measured in the same run, a figure that the load of a
// shared machine moves less than the time itself.
void report(const char* what, double ms, double readMs) {
  std::printf("%-52s %9.3f ms  %7.1f%% of the 50 ms tick  %7.0f reads\n", what, ms, 100.0 * ms / kTickMs,
              ms / readMs);
}

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Steps the game's scenario: waits for it at hold `name`, then lets it go on.
bool waitAtHold(const std::string& folder, const std::string& name) {
  for (int i = 0; i < 3000 && !fileExists(folder + "\\" + name + ".waiting"); ++i) Sleep(10);
  return fileExists(folder + "\\" + name + ".waiting");
}
void releaseHold(const std::string& folder, const std::string& name) {
  // Renamed into place, so the game never finds it still open here.
  std::ofstream(folder + "\\" + name + ".new").put('\n');
  MoveFileA((folder + "\\" + name + ".new").c_str(), (folder + "\\" + name).c_str());
  for (int i = 0; i < 3000 && fileExists(folder + "\\" + name); ++i) Sleep(10);
}

// A recording of `count` lines of a typical length (about 80 bytes each)
// after the sections `before`.
std::string largeRecording(const std::string& before, int count) {
  std::string text = before;
  for (int i = 0; i < count; ++i) {
    text += "[" + std::to_string(200001 + i) + "]\r\ns=name " + std::to_string(i % 400 + 1) +
            "\r\nc=a line of a typical length, some forty to fifty characters " + std::to_string(i) + "\r\n";
  }
  return text;
}

void putFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A copy as a careful program makes one: the file read whole, written to
// the copy and flushed to the disk (as the writer must flush its new copy).
void flushedCopy(const std::string& from, const std::wstring& to) {
  std::ifstream in(from, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HANDLE file = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  FlushFileBuffers(file);
  CloseHandle(file);
}

bool buildTables(const std::string& folder) {
  std::ofstream lines(folder + "\\lines.tsv", std::ios::binary | std::ios::trunc);
  for (int i = 0; i < kLineRecords; ++i) lines << 50001 + i << "\tline " << 50001 + i << "\n";
  lines.close();
  std::ofstream names(folder + "\\names.tsv", std::ios::binary | std::ios::trunc);
  for (int i = 1; i <= 400; ++i) names << i << "\tname " << i << "\n";
  names.close();
  std::string out, err;
  if (runTabletool({"build", folder + "\\" + kLineTableFile, folder + "\\lines.tsv"}, out, err) != 0 ||
      runTabletool({"build", folder + "\\" + kNameTableFile, folder + "\\names.tsv"}, out, err) != 0) {
    std::fprintf(stderr, "capture_bench: %s", err.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: capture_bench PAL5_EXE\n");
    return 2;
  }
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string folder = std::string(temp) + "tallowick-capture-bench";
  CreateDirectoryA(folder.c_str(), nullptr);
  if (!buildTables(folder)) return 1;

  // The game: 200 characters, one line from the middle of the table on screen,
  // then one the table does not hold.
  std::ofstream scenario(folder + "\\bench.txt", std::ios::binary | std::ios::trunc);
  scenario << "roster";
  for (int i = 1; i <= kCharacters; ++i) scenario << " " << 100 + i << " " << i;
  scenario << "\nscene 1\nconversation 1\nsay " << 50001 + kLineRecords / 2 << " 7\nhold missing\n"
           << "say " << kMissingLine << " 8\nhold end\nexit\n";
  scenario.close();
  std::string command = std::string("\"") + argv[1] + "\" \"" + folder + "\\bench.txt\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION game{};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &game)) {
    std::fprintf(stderr, "capture_bench: cannot start %s\n", argv[1]);
    return 1;
  }
  CloseHandle(game.hThread);
  int status = 1;
  if (waitAtHold(folder, "missing")) {
    SharedState& state = sharedState();
    applyBuildProfile(state, kBuildTable[0].profile);
    storeRelaxed(state.gamePid, static_cast<int32_t>(game.dwProcessId));
    openTable(folder + "\\" + kLineTableFile, "a");
    openTable(folder + "\\" + kNameTableFile, "b");
    state.recordingIniPath = folder + "\\bench0" + kRecordingSuffix;
    DeleteFileW(gbkToWide(state.recordingIniPath).c_str());
    const int32_t pid = loadRelaxed(state.gamePid);

    double read = medianMs(201, [&] { readInt32(pid, state.sceneWatchAddr); });
    double scan = medianMs(5, [] { scanSpeakerTable(); });
    state.sceneWatchValue = readInt32(pid, state.sceneWatchAddr);
    storeRelaxed(state.rosterCountSeen, readInt32(pid, loadRelaxed(state.rosterCountAddr)));
    state.lastLineId = -1;
    trackerTick();  // records the line on screen; the table stands at its record now
    double idle = medianMs(51, [] { trackerTick(); });
    int recordings = 0;
    // The same line counts as new again (found at the current record), and
    // goes into a file of its own so that it is really written.
    auto recordAgain = [&] {
      state.lastLineId = -1;
      state.recordingIniPath = folder + "\\bench" + std::to_string(++recordings) + kRecordingSuffix;
      trackerTick();
    };
    double nearby = medianMs(51, recordAgain);
    // A line the file refuses waits; the retry of a later tick writes it, or
    // is refused again while the file is still held.
    std::vector<double> retriedTimes, refusedTimes;
    for (int i = 0; i < 21; ++i) {
      state.recordingIniPath = folder + "\\bench" + std::to_string(++recordings) + kRecordingSuffix;
      const std::wstring path = gbkToWide(state.recordingIniPath);
      CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
      HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      state.lastLineId = -1;
      trackerTick();
      refusedTimes.push_back(timeMs([] { trackerTick(); }));
      CloseHandle(held);
      retriedTimes.push_back(timeMs([] { trackerTick(); }));
    }
    bool retriesWrote = state.pendingWrites.empty();
    double retried = medianOf(retriedTimes);
    double refused = medianOf(refusedTimes);

    // A 50,000-line recording the tool has written to before (its writer
    // holds the file), then held by another program while the line on
    // screen comes: the line waits, and every later tick tries it again.
    const std::string large = largeRecording("", kLargeLines);
    std::vector<double> waitingTimes, idleInTurns;
    for (int i = 0; i < 5; ++i) {
      state.recordingIniPath = folder + "\\bench" + std::to_string(++recordings) + kRecordingSuffix;
      putFile(state.recordingIniPath, large);
      writeRecordingLine(state.recordingIniPath, "1", "", "");
      HANDLE held = CreateFileW(gbkToWide(state.recordingIniPath).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                0, nullptr);
      state.lastLineId = -1;
      trackerTick();
      for (int tick = 0; tick < 11; ++tick) {
        waitingTimes.push_back(timeMs([] { trackerTick(); }));
        // In turns, a tick with nothing to do: the queue set aside meanwhile.
        std::vector<PendingRecordingFile> parked;
        std::string notice;
        std::swap(parked, state.pendingWrites);
        std::swap(notice, state.pendingNoticeShown);
        idleInTurns.push_back(timeMs([] { trackerTick(); }));
        std::swap(parked, state.pendingWrites);
        std::swap(notice, state.pendingNoticeShown);
      }
      CloseHandle(held);
      trackerTick();
      retriesWrote = retriesWrote && state.pendingWrites.empty();
    }
    const double waiting = medianOf(waitingTimes);
    const double idleBeside = medianOf(idleInTurns);

    // The line on screen recorded again with other texts into a 50,000-line
    // recording that holds it in its middle (the writer has written to the
    // file before), in turns with a plain copy of the same file.
    const std::string again = largeRecording("", kLargeLines / 2) + "[" + std::to_string(50001 + kLineRecords / 2) +
                              "]\r\ns=name 1\r\nc=an earlier text\r\n" + largeRecording("", kLargeLines / 2);
    const std::string master = folder + "\\again-master" + kRecordingSuffix;
    putFile(master, again);
    std::vector<double> againTimes, copyTimes, flushedCopyTimes;
    for (int i = 0; i < 7; ++i) {
      state.recordingIniPath = folder + "\\bench" + std::to_string(++recordings) + kRecordingSuffix;
      CopyFileW(gbkToWide(master).c_str(), gbkToWide(state.recordingIniPath).c_str(), FALSE);
      writeRecordingLine(state.recordingIniPath, "1", "", "");
      state.lastLineId = -1;
      againTimes.push_back(timeMs([] { trackerTick(); }));
      const std::wstring copy = gbkToWide(folder + "\\plain-copy" + kRecordingSuffix);
      copyTimes.push_back(timeMs([&] { CopyFileW(gbkToWide(master).c_str(), copy.c_str(), FALSE); }));
      DeleteFileW(copy.c_str());
      flushedCopyTimes.push_back(timeMs([&] { flushedCopy(master, copy); }));
      DeleteFileW(copy.c_str());
    }
    DeleteFileW(gbkToWide(master).c_str());
    const double recordedAgain = medianOf(againTimes);
    const double plainCopy = medianOf(copyTimes);
    const double flushed = medianOf(flushedCopyTimes);
    releaseHold(folder, "missing");
    waitAtHold(folder, "end");
    double missing = medianMs(11, recordAgain);
    for (int i = 0; i <= recordings; ++i) {
      DeleteFileW(gbkToWide(folder + "\\bench" + std::to_string(i) + kRecordingSuffix).c_str());
    }

    std::printf("capture_bench: the simulated game as its own process, %d-record line table, %d characters\n",
                kLineRecords, kCharacters);
    report("one game read (open, read, close)", read, read);
    report("tick, no new line", idle, read);
    report("tick recording a line found at the current record", nearby, read);
    report("tick recording a line missing from the table", missing, read);
    report("tick writing a line that waited (file free again)", retried, read);
    report("tick whose retry the file still refuses (held)", refused, read);
    report("speaker scan of 200 entries (on its worker)", scan, read);
    report("tick, a line waiting for a held 50,000-line file", waiting, read);
    report("tick with nothing to do, in turns with it", idleBeside, read);
    report("tick recording a line again in a 50,000-line file", recordedAgain, read);
    report("one plain copy of that file (CopyFileW)", plainCopy, read);
    report("one copy read, written and flushed to the disk", flushed, read);
    std::printf("line waiting / tick with nothing to do: %.2f (target below 2)\n", waiting / idleBeside);
    std::printf("line recorded again / plain copy of the file: %.2f (target below 3)\n", recordedAgain / plainCopy);
    std::printf("line recorded again / copy flushed to the disk: %.2f\n", recordedAgain / flushed);
    status = state.currentLineId == kMissingLine && retriesWrote ? 0 : 1;
    closeAllTables();
    releaseHold(folder, "end");
  }
  if (WaitForSingleObject(game.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(game.hProcess, 1);
  CloseHandle(game.hProcess);
  return status;
}
