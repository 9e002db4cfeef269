/*
 * Drives the simulated game through files in a shared folder. The test writes scene.txt and starts
 * the game, then waits for the NAME.waiting marker the game creates at each hold. It releases a
 * hold by writing a file named NAME and counts the release as taken once that file has been
 * deleted. All waits poll through waitUntil, bounded only by kGuardMs.
 */
#include "windows/fakegame_process.h"

#include <windows.h>

#include <fstream>

#include "app/texts.h"
#include "tabletool/tabletool.h"

namespace {

constexpr DWORD kGuardMs = 60000;

bool fileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

template <typename Condition>
bool waitUntil(Condition done) {
  // Only sleep time is counted, so polling lasts about 60 seconds in 10 ms steps. The final check
  // lets a condition met during the last sleep still count.
  for (DWORD waited = 0; waited < kGuardMs && !done(); waited += 10) Sleep(10);
  return done();
}

}  // namespace

bool placeToolBesideSampleTables(const std::string& folder, std::string& error) {
  std::string out;
  // The line table is built with "--key float". If either build fails, runTabletool has already
  // filled error.
  if (runTabletool({"build", folder + "\\" + kLineTableFile, sourceFile("samples/lines.tsv"), "--key", "float"}, out,
                   error) != 0 ||
      runTabletool({"build", folder + "\\" + kNameTableFile, sourceFile("samples/names.tsv")}, out, error) != 0) {
    return false;
  }
  if (!CopyFileA(builtProgram("Tallowick.exe").c_str(), (folder + "\\Tallowick.exe").c_str(), FALSE)) {
    error = "Tallowick.exe could not be copied: error " + std::to_string(GetLastError());
    return false;
  }
  return true;
}

std::string fakeGameExe(const std::string& build) {
  return builtProgram("tools/fakegame/builds/" + build + "/Pal5.exe");
}

bool startFakeGame(const std::string& build, const std::string& folder, const std::string& scenario,
                   ChildProcess& game) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*.waiting").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do DeleteFileA((folder + "\\" + found.cFileName).c_str());
    while (FindNextFileA(search, &found));
    FindClose(search);
  }
  std::string scene = folder + "\\scene.txt";
  // The temporary stream writes the scenario bytes unchanged and closes at the end of the
  // statement, before the game starts reading.
  std::ofstream(scene, std::ios::binary | std::ios::trunc) << scenario;
  return startChild("\"" + fakeGameExe(build) + "\" \"" + scene + "\"", game);
}

bool waitForHold(const std::string& folder, const std::string& name) {
  std::string waiting = folder + "\\" + name + ".waiting";
  return waitUntil([&] { return fileExists(waiting); });
}

bool releaseHold(const std::string& folder, const std::string& name) {
  std::string release = folder + "\\" + name;
  std::ofstream(release, std::ios::binary).put('\n');
  // Success means the game removed the release file.
  return waitUntil([&] { return !fileExists(release); });
}
