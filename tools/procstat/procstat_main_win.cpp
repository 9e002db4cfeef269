// procstat PID | procstat --name EXE
// Prints one line of what a process uses, for scripts that watch a long run:
//   procstat pid=N cpu_ms=N private_kib=N working_set_kib=N handles=N gdi=N user=N
// cpu_ms is kernel plus user time since the process started (GetProcessTimes);
// private_kib is PrivateUsage, working_set_kib WorkingSetSize (GetProcessMemoryInfo);
// handles counts kernel objects (GetProcessHandleCount); gdi and user are
// GetGuiResources' GR_GDIOBJECTS and GR_USEROBJECTS; handles_listed counts the
// process's entries in the system's handle list (NtQuerySystemInformation),
// which Wine keeps even where it answers GetProcessHandleCount with 0. A figure
// the system does not give is printed as -1, never guessed. Exit status 0, or 1 when the process
// cannot be found or opened, 2 on a usage error.
#define PSAPI_VERSION 1
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "process/process_lookup.h"

namespace {

long long fileTimeMs(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<long long>(value.QuadPart / 10000);  // 100 ns units
}

// The system's handle list, asked through ntdll (not in the SDK's import
// libraries): entries of the extended form, one per open handle of any process.
struct HandleEntryEx {
  PVOID object;
  ULONG_PTR processId;
  ULONG_PTR handleValue;
  ULONG grantedAccess;
  USHORT creatorBackTraceIndex;
  USHORT objectTypeIndex;
  ULONG handleAttributes;
  ULONG reserved;
};
struct HandleListEx {
  ULONG_PTR count;
  ULONG_PTR reserved;
  HandleEntryEx entries[1];
};
constexpr ULONG kSystemExtendedHandleInformation = 64;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

long long listedHandles(DWORD pid) {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll == nullptr) return -1;
  auto query = reinterpret_cast<QuerySystemInformation>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")));
  if (query == nullptr) return -1;
  std::string buffer(1 << 16, '\0');
  for (int tries = 0; tries < 8; ++tries) {
    ULONG needed = 0;
    LONG status = query(kSystemExtendedHandleInformation, &buffer[0], static_cast<ULONG>(buffer.size()), &needed);
    if (status == kStatusInfoLengthMismatch) {
      buffer.assign(buffer.size() * 4 > needed ? buffer.size() * 4 : needed + 4096, '\0');
      continue;
    }
    if (status < 0) return -1;
    const HandleListEx* list = reinterpret_cast<const HandleListEx*>(buffer.data());
    long long count = 0;
    for (ULONG_PTR i = 0; i < list->count; ++i) {
      if (list->entries[i].processId == pid) ++count;
    }
    return count;
  }
  return -1;
}

int usage() {
  std::fputs("usage: procstat PID | procstat --name EXE\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  DWORD pid = 0;
  if (argc == 3 && std::strcmp(argv[1], "--name") == 0) {
    pid = static_cast<DWORD>(findProcessId(argv[2]));
    if (pid == 0) {
      std::fprintf(stderr, "procstat: no process %s\n", argv[2]);
      return 1;
    }
  } else if (argc == 2) {
    char* end = nullptr;
    pid = static_cast<DWORD>(std::strtoul(argv[1], &end, 0));
    if (end == argv[1] || *end != '\0' || pid == 0) return usage();
  } else {
    return usage();
  }

  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (process == nullptr) process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) {
    std::fprintf(stderr, "procstat: cannot open process %lu (error %lu)\n", static_cast<unsigned long>(pid),
                 static_cast<unsigned long>(GetLastError()));
    return 1;
  }

  long long cpuMs = -1;
  FILETIME created, exited, kernel, user;
  if (GetProcessTimes(process, &created, &exited, &kernel, &user)) cpuMs = fileTimeMs(kernel) + fileTimeMs(user);

  long long privateKib = -1, workingSetKib = -1;
  PROCESS_MEMORY_COUNTERS_EX memory;
  std::memset(&memory, 0, sizeof memory);
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory)) {
    privateKib = static_cast<long long>(memory.PrivateUsage / 1024);
    workingSetKib = static_cast<long long>(memory.WorkingSetSize / 1024);
  }

  long long handles = -1;
  DWORD handleCount = 0;
  if (GetProcessHandleCount(process, &handleCount)) handles = handleCount;

  // GetGuiResources answers 0 both for none and for a failure; the last error
  // tells them apart.
  long long gui[2] = {-1, -1};
  const DWORD kinds[2] = {GR_GDIOBJECTS, GR_USEROBJECTS};
  for (int i = 0; i < 2; ++i) {
    SetLastError(0);
    DWORD count = GetGuiResources(process, kinds[i]);
    if (count != 0 || GetLastError() == 0) gui[i] = count;
  }
  CloseHandle(process);

  std::printf(
      "procstat pid=%lu cpu_ms=%lld private_kib=%lld working_set_kib=%lld handles=%lld handles_listed=%lld gdi=%lld "
      "user=%lld\n",
      static_cast<unsigned long>(pid), cpuMs, privateKib, workingSetKib, handles, listedHandles(pid), gui[0], gui[1]);
  return 0;
}
