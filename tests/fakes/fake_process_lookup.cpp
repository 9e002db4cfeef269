/*
 * Answers the attach monitor's process and file lookups from the scripted FakeSystem. It counts
 * the path and size lookups so tests can check how often they ran.
 */
#include "fakes/fakes.h"
#include "process/name_compare.h"
#include "process/process_lookup.h"

FakeSystem& fakeSystem() {
  static FakeSystem system;
  return system;
}

void resetFakeSystem() { fakeSystem() = FakeSystem(); }

int32_t findProcessId(const std::string& exeName) {
  for (const FakeProcess& process : fakeSystem().processes) {
    // Case is always ignored here, and the first match in snapshot order wins. A pid of 0 is
    // returned as found, the same as no match.
    if (exeNamesEqual(process.exeName, exeName, false)) return process.pid;
  }
  return 0;
}

std::string findExecutablePath(const std::string& exeName, bool exactCase) {
  ++fakeSystem().findExecutablePathCalls;
  // The hook runs before the search, so any change it makes to the processes shapes this call's
  // result.
  if (fakeSystem().duringFindExecutablePath) fakeSystem().duringFindExecutablePath();
  for (const FakeProcess& process : fakeSystem().processes) {
    if (process.pid != 0 && exeNamesEqual(process.exeName, exeName, exactCase)) return process.exePath;
  }
  return std::string();
}

int32_t executableFileSize(const std::string& path) {
  ++fakeSystem().fileSizeCalls;
  auto size = fakeSystem().fileSizes.find(path);
  // An empty path gives -1 even when fileSizes maps it.
  return size == fakeSystem().fileSizes.end() || path.empty() ? -1 : size->second;
}

bool processReadRefused(int32_t pid) {
  for (const FakeProcess& process : fakeSystem().processes) {
    if (process.pid == pid) return process.readRefused;
  }
  // A pid not in the list counts as not refused.
  return false;
}
