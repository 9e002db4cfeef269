/*
 * Holds the Windows call table that the file layers use; windowsFileCalls starts as the system's
 * own set, and restoreWindowsFileCalls copies it back.
 */
#include "platform/file_calls_win.h"

// Entries are assigned by position, so their order must follow the members of WindowsFileCalls
// exactly.
static const WindowsFileCalls kSystemFileCalls = {
    ::CreateFileW,          ::CloseHandle,        ::ReadFile,
    ::WriteFile,            ::SetFilePointer,     ::SetFilePointerEx,
    ::GetFileSize,          ::GetFileSizeEx,      ::SetEndOfFile,
    ::FlushFileBuffers,     ::GetFileAttributesExW, ::SetFileAttributesW,
    ::GetFileInformationByHandle, ::GetFileInformationByHandleEx, ::GetFullPathNameW,
    ::MoveFileExW,          ::ReplaceFileW,       ::DeleteFileW,
    ::LockFile,             ::UnlockFile,         ::GetTickCount,
    ::Sleep,
};

WindowsFileCalls windowsFileCalls = kSystemFileCalls;

void restoreWindowsFileCalls() { windowsFileCalls = kSystemFileCalls; }
