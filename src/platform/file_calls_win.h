// Every system call that the tool's two file layers make (the recording file
// and the lookup tables) goes through this one table. It holds the system's
// own functions; a test replaces an entry with one that fails the way the
// system fails (a false or INVALID_HANDLE_VALUE result and SetLastError), to
// see what the layer above makes of a refused open, a short write or a lost
// rename. restoreWindowsFileCalls puts the system's functions back.
//
// Only the window thread's file work goes through here, so the table needs no
// lock; a test changes it only while no recording runs.
#pragma once

#include <windows.h>

struct WindowsFileCalls {
  decltype(&::CreateFileW) CreateFileW;
  decltype(&::CloseHandle) CloseHandle;
  decltype(&::ReadFile) ReadFile;
  decltype(&::WriteFile) WriteFile;
  decltype(&::SetFilePointer) SetFilePointer;      // lookup tables: 32-bit halves
  decltype(&::SetFilePointerEx) SetFilePointerEx;  // recording file
  decltype(&::GetFileSize) GetFileSize;
  decltype(&::GetFileSizeEx) GetFileSizeEx;
  decltype(&::SetEndOfFile) SetEndOfFile;
  decltype(&::FlushFileBuffers) FlushFileBuffers;
  decltype(&::GetFileAttributesExW) GetFileAttributesExW;
  decltype(&::SetFileAttributesW) SetFileAttributesW;
  decltype(&::GetFileInformationByHandle) GetFileInformationByHandle;      // recording file: its stamp
  decltype(&::GetFileInformationByHandleEx) GetFileInformationByHandleEx;  // and its change time
  decltype(&::GetFullPathNameW) GetFullPathNameW;
  decltype(&::MoveFileExW) MoveFileExW;
  decltype(&::ReplaceFileW) ReplaceFileW;
  decltype(&::DeleteFileW) DeleteFileW;
  decltype(&::LockFile) LockFile;
  decltype(&::UnlockFile) UnlockFile;
  decltype(&::GetTickCount) GetTickCount;  // the clock and pause of the table lock retry
  decltype(&::Sleep) Sleep;
};

extern WindowsFileCalls windowsFileCalls;

void restoreWindowsFileCalls();
