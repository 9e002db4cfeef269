// The follow's system seam on Windows: ReadDirectoryChangesW on the folder
// (overlapped, so the wait can also see the stop event), a console control
// handler, the clipboard, MoveFileExW for the atomic replacement. Paths are
// GBK as everywhere in the tools; widePath gives the real names.
#include <windows.h>

#include <cstring>

#include "platform/gbk_wide_win.h"
#include "transcript/follow_system.h"

namespace {

HANDLE stopEvent = nullptr;     // set by Ctrl+C, the console's closing, requestFollowStop
HANDLE stoppedEvent = nullptr;  // set when the follow has ended and its files are whole

// The system ends the process once a close, logoff or shutdown handler
// returns (or after about 5 s), so the handler waits for the follow to end.
BOOL WINAPI onConsoleControl(DWORD type) {
  requestFollowStop();
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
    WaitForSingleObject(stoppedEvent, 3000);
  }
  return TRUE;
}

// The pending ReadDirectoryChangesW and its buffer.
struct PendingRead {
  OVERLAPPED overlapped;
  DWORD buffer[1024];
};

bool issueRead(FolderWatch& watch) {
  PendingRead* pending = static_cast<PendingRead*>(watch.pending);
  std::memset(&pending->overlapped, 0, sizeof pending->overlapped);
  pending->overlapped.hEvent = reinterpret_cast<HANDLE>(watch.event);
  const DWORD filter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                       FILE_NOTIFY_CHANGE_CREATION;
  return ReadDirectoryChangesW(reinterpret_cast<HANDLE>(watch.handle), pending->buffer, sizeof pending->buffer,
                               FALSE, filter, nullptr, &pending->overlapped, nullptr) != 0;
}

}  // namespace

bool startFolderWatch(const std::string& folder, FolderWatch& watch) {
  // Sharing deletion too: the folder's files come and go under the watch.
  HANDLE handle = CreateFileW(widePath(folder).c_str(), FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  watch.handle = reinterpret_cast<intptr_t>(handle);
  watch.event = reinterpret_cast<intptr_t>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  watch.pending = new PendingRead();
  if (watch.event == 0 || !issueRead(watch)) {
    endFolderWatch(watch);
    return false;
  }
  return true;
}

FolderWake waitForFolderChange(FolderWatch& watch, int timeoutMs) {
  if (followStopRequested()) return FolderWake::Stopped;
  HANDLE waits[2] = {reinterpret_cast<HANDLE>(watch.event), stopEvent};
  const DWORD woken = WaitForMultipleObjects(stopEvent ? 2 : 1, waits, FALSE,
                                             timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
  if (followStopRequested()) return FolderWake::Stopped;
  if (woken == WAIT_TIMEOUT) return FolderWake::TimedOut;
  if (woken != WAIT_OBJECT_0) return FolderWake::Failed;
  // What changed does not matter (a full buffer reports nothing, which is as
  // good): the follow looks at the recording itself. Listen again at once.
  DWORD got = 0;
  PendingRead* pending = static_cast<PendingRead*>(watch.pending);
  GetOverlappedResult(reinterpret_cast<HANDLE>(watch.handle), &pending->overlapped, &got, FALSE);
  ResetEvent(reinterpret_cast<HANDLE>(watch.event));
  return issueRead(watch) ? FolderWake::Changed : FolderWake::Failed;
}

void endFolderWatch(FolderWatch& watch) {
  PendingRead* pending = static_cast<PendingRead*>(watch.pending);
  if (watch.handle != -1) {
    HANDLE handle = reinterpret_cast<HANDLE>(watch.handle);
    if (pending != nullptr) {
      // The read must be over before its buffer goes.
      DWORD got = 0;
      if (CancelIo(handle)) GetOverlappedResult(handle, &pending->overlapped, &got, TRUE);
    }
    CloseHandle(handle);
  }
  if (watch.event != 0) CloseHandle(reinterpret_cast<HANDLE>(watch.event));
  delete pending;
  watch = FolderWatch();
}

void installFollowStopHandler() {
  if (stopEvent == nullptr) {
    stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    stoppedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
  }
  ResetEvent(stopEvent);
  ResetEvent(stoppedEvent);
}

void requestFollowStop() {
  if (stopEvent != nullptr) SetEvent(stopEvent);
}

bool followStopRequested() { return stopEvent != nullptr && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0; }

void followStopped() {
  if (stoppedEvent != nullptr) SetEvent(stoppedEvent);
}

bool putOnClipboard(const std::string& utf8) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (length < 0) return false;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (static_cast<SIZE_T>(length) + 1) * sizeof(wchar_t));
  if (memory == nullptr) return false;
  wchar_t* wide = static_cast<wchar_t*>(GlobalLock(memory));
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide, length);
  wide[length] = L'\0';
  GlobalUnlock(memory);
  // Another program may hold the clipboard for a moment (a clipboard manager
  // reading what was just put there): a few tries, never long.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (OpenClipboard(nullptr)) {
      const bool placed = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
      CloseClipboard();
      if (!placed) GlobalFree(memory);  // the clipboard owns it only once placed
      return placed;
    }
    Sleep(10);
  }
  GlobalFree(memory);
  return false;
}

bool replaceSmallFile(const std::string& path, const std::string& bytes) {
  const std::wstring target = widePath(path);
  const std::wstring temporary = target + L".tmp";
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                     written == bytes.size();
  CloseHandle(file);
  // A streaming program reading the file without sharing deletion refuses the
  // rename for the moment of its read.
  for (int attempt = 0; whole && attempt < 5; ++attempt) {
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    Sleep(10);
  }
  DeleteFileW(temporary.c_str());
  return false;
}

int64_t followClockMs() { return static_cast<int64_t>(GetTickCount64()); }
