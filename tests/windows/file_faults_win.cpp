// The Windows side of tests/fakes/file_faults.h: wraps windowsFileCalls.
// The wrappers are plain WINAPI functions, since the table holds pointers of
// the system's calling convention (lambdas would not convert on 32-bit).
#include "fakes/file_fault_plan.h"
#include "fakes/file_faults.h"
#include "platform/file_calls_win.h"

namespace {

// A copy of the table taken when faults are armed, so the wrappers reach the real functions and
// not themselves.
WindowsFileCalls theSystemCalls;
// A simulated clock that only simulatedSleep advances; armFileFaults does not reset it.
DWORD theClockMs = 0;

// With these in the table, code that sleeps and retries moves time forward instantly: for example,
// Sleep(50) twice makes the tick count read 100 more.
DWORD WINAPI simulatedTickCount() { return theClockMs; }
VOID WINAPI simulatedSleep(DWORD milliseconds) { theClockMs += milliseconds; }

DWORD systemError() {
  // Each FaultError maps to a Win32 error code, and any other value maps to ERROR_IO_DEVICE.
  switch (fileFaultError()) {
    case FaultError::InUse: return ERROR_SHARING_VIOLATION;
    case FaultError::Denied: return ERROR_ACCESS_DENIED;
    case FaultError::DiskFull: return ERROR_DISK_FULL;
    case FaultError::Missing: return ERROR_FILE_NOT_FOUND;
    default: return ERROR_IO_DEVICE;
  }
}

// Counts one call; true when it is to fail, with the error already set.
bool failThisCall(const char* name) {
  // The plan counts every call by name and decides whether this one fails.
  if (!countFileCall(name)) return false;
  SetLastError(systemError());
  return true;
}

HANDLE WINAPI failingCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE templateFile) {
  if (failThisCall("CreateFileW")) return INVALID_HANDLE_VALUE;
  return theSystemCalls.CreateFileW(name, access, share, security, disposition, flags, templateFile);
}
BOOL WINAPI failingCloseHandle(HANDLE handle) {
  // The real close always runs, so a planned failure is reported only after the handle has been
  // released.
  bool fail = failThisCall("CloseHandle");
  BOOL closed = theSystemCalls.CloseHandle(handle);  // the handle is gone either way
  if (!fail) return closed;
  SetLastError(systemError());
  return FALSE;
}
BOOL WINAPI failingReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED overlapped) {
  if (failThisCall("ReadFile")) return FALSE;
  // Short reads pass half the size rounded up, so 7 becomes 4. A size of 1 is left whole, so every
  // read still makes progress.
  return theSystemCalls.ReadFile(file, buffer, shortFileReads() && size > 1 ? (size + 1) / 2 : size, got,
                                 overlapped);
}
BOOL WINAPI failingWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD put, LPOVERLAPPED overlapped) {
  if (!failThisCall("WriteFile")) return theSystemCalls.WriteFile(file, data, size, put, overlapped);
  // The planned error is saved because the partial real write may overwrite it. Then half the data
  // is written (9 bytes gives 4) to leave a torn file before failure is reported.
  const DWORD error = GetLastError();
  DWORD half = 0;
  theSystemCalls.WriteFile(file, data, size / 2, &half, overlapped);
  SetLastError(error);
  return FALSE;
}
DWORD WINAPI failingSetFilePointer(HANDLE file, LONG low, PLONG high, DWORD method) {
  // INVALID_SET_FILE_POINTER with the last error set is the failure signal that callers of
  // SetFilePointer must check.
  if (failThisCall("SetFilePointer")) return INVALID_SET_FILE_POINTER;
  return theSystemCalls.SetFilePointer(file, low, high, method);
}
BOOL WINAPI failingSetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method) {
  if (failThisCall("SetFilePointerEx")) return FALSE;
  return theSystemCalls.SetFilePointerEx(file, distance, position, method);
}
DWORD WINAPI failingGetFileSize(HANDLE file, LPDWORD high) {
  if (failThisCall("GetFileSize")) return INVALID_FILE_SIZE;
  return theSystemCalls.GetFileSize(file, high);
}
BOOL WINAPI failingGetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  if (failThisCall("GetFileSizeEx")) return FALSE;
  return theSystemCalls.GetFileSizeEx(file, size);
}
BOOL WINAPI failingSetEndOfFile(HANDLE file) {
  if (failThisCall("SetEndOfFile")) return FALSE;
  return theSystemCalls.SetEndOfFile(file);
}
BOOL WINAPI failingFlushFileBuffers(HANDLE file) {
  if (failThisCall("FlushFileBuffers")) return FALSE;
  return theSystemCalls.FlushFileBuffers(file);
}
BOOL WINAPI failingGetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
  if (failThisCall("GetFileAttributesExW")) return FALSE;
  return theSystemCalls.GetFileAttributesExW(name, level, data);
}
BOOL WINAPI failingSetFileAttributesW(LPCWSTR name, DWORD attributes) {
  if (failThisCall("SetFileAttributesW")) return FALSE;
  return theSystemCalls.SetFileAttributesW(name, attributes);
}
BOOL WINAPI failingGetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
  if (failThisCall("GetFileInformationByHandle")) return FALSE;
  return theSystemCalls.GetFileInformationByHandle(file, info);
}
BOOL WINAPI failingGetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                                DWORD size) {
  if (failThisCall("GetFileInformationByHandleEx")) return FALSE;
  return theSystemCalls.GetFileInformationByHandleEx(file, kind, info, size);
}
BOOL WINAPI failingReplaceFileW(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
                                LPVOID reserved) {
  if (failThisCall("ReplaceFileW")) return FALSE;
  return theSystemCalls.ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
}
DWORD WINAPI failingGetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* filePart) {
  // Zero is GetFullPathNameW's failure value.
  if (failThisCall("GetFullPathNameW")) return 0;
  return theSystemCalls.GetFullPathNameW(name, size, buffer, filePart);
}
BOOL WINAPI failingMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (failThisCall("MoveFileExW")) return FALSE;
  return theSystemCalls.MoveFileExW(from, to, flags);
}
BOOL WINAPI failingDeleteFileW(LPCWSTR name) {
  if (failThisCall("DeleteFileW")) return FALSE;
  return theSystemCalls.DeleteFileW(name);
}
BOOL WINAPI failingLockFile(HANDLE file, DWORD lowOffset, DWORD highOffset, DWORD lowLength, DWORD highLength) {
  if (failThisCall("LockFile")) return FALSE;
  return theSystemCalls.LockFile(file, lowOffset, highOffset, lowLength, highLength);
}
BOOL WINAPI failingUnlockFile(HANDLE file, DWORD lowOffset, DWORD highOffset, DWORD lowLength, DWORD highLength) {
  if (failThisCall("UnlockFile")) return FALSE;
  return theSystemCalls.UnlockFile(file, lowOffset, highOffset, lowLength, highLength);
}

}  // namespace

void armFileFaults(int callNumber, FaultMode mode, FaultError error) {
  // Restoring first makes theSystemCalls capture the real functions rather than a previous
  // arming's wrappers.
  restoreWindowsFileCalls();
  theSystemCalls = windowsFileCalls;
  // The plan starts before the table is swapped, so every wrapped call is counted against it.
  startFileFaultPlan(callNumber, mode, error);
  WindowsFileCalls& calls = windowsFileCalls;
  calls.CreateFileW = failingCreateFileW;
  calls.CloseHandle = failingCloseHandle;
  calls.ReadFile = failingReadFile;
  // The clock calls are replaced but not counted, so they never fail.
  calls.GetTickCount = simulatedTickCount;
  calls.Sleep = simulatedSleep;
  calls.WriteFile = failingWriteFile;
  calls.SetFilePointer = failingSetFilePointer;
  calls.SetFilePointerEx = failingSetFilePointerEx;
  calls.GetFileSize = failingGetFileSize;
  calls.GetFileSizeEx = failingGetFileSizeEx;
  calls.SetEndOfFile = failingSetEndOfFile;
  calls.FlushFileBuffers = failingFlushFileBuffers;
  calls.GetFileAttributesExW = failingGetFileAttributesExW;
  calls.SetFileAttributesW = failingSetFileAttributesW;
  calls.GetFileInformationByHandle = failingGetFileInformationByHandle;
  calls.GetFileInformationByHandleEx = failingGetFileInformationByHandleEx;
  calls.ReplaceFileW = failingReplaceFileW;
  calls.GetFullPathNameW = failingGetFullPathNameW;
  calls.MoveFileExW = failingMoveFileExW;
  calls.DeleteFileW = failingDeleteFileW;
  calls.LockFile = failingLockFile;
  calls.UnlockFile = failingUnlockFile;
}

void disarmFileFaults() {
  // The real calls are put back before the plan ends, so no wrapper consults a finished plan.
  restoreWindowsFileCalls();
  endFileFaultPlan();
}
