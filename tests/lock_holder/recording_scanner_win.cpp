// A real-time antivirus scanner, as far as the recording file sees one: it
// watches FOLDER and, for every file written or created there whose name ends
// in ".ini" or starts with "~" (the recordings and the writer's copies; the
// capture test's other files are left alone), opens it without sharing as soon
// as the writer has closed it and holds it for 30 ms. Each file held is added
// to LOG as "NAME SIZE". It says it watches by creating READY, and stops once
// STOP exists (a minute at most).
//   recording_scanner FOLDER READY STOP LOG
#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

bool scanned(const std::wstring& name) {
  return (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".ini") == 0) ||
         (!name.empty() && name[0] == L'~');
}

void logHeld(const wchar_t* log, const std::wstring& name, ULONGLONG size) {
  HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  char line[600];
  const int length = WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, line, 500, nullptr, nullptr);
  std::string text = std::string(line, length > 0 ? length - 1 : 0) + " " + std::to_string(size) + "\n";
  DWORD put = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
  CloseHandle(file);
}

// Opens the file without sharing once its writer has let go (a second at
// most), holds it for 30 ms and logs it; a file gone meanwhile is skipped.
void scan(const std::wstring& folder, const std::wstring& name, const wchar_t* log) {
  const std::wstring path = folder + L"\\" + name;
  HANDLE held = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 1000; ++tries) {
    held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
    Sleep(1);
  }
  if (held == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size{};
  GetFileSizeEx(held, &size);
  Sleep(30);
  CloseHandle(held);
  logHeld(log, name, static_cast<ULONGLONG>(size.QuadPart));
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 5) return 2;
  const std::wstring folder = arguments[1];
  HANDLE directory = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return 3;
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  alignas(DWORD) static char buffer[64 * 1024];
  const DWORD filter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
  auto watch = [&] {
    ResetEvent(overlapped.hEvent);
    return ReadDirectoryChangesW(directory, buffer, sizeof buffer, FALSE, filter, nullptr, &overlapped, nullptr);
  };
  if (!watch()) return 4;
  HANDLE ready = CreateFileW(arguments[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 5;
  CloseHandle(ready);
  for (int waited = 0; waited < 60000 && GetFileAttributesW(arguments[3]) == INVALID_FILE_ATTRIBUTES;) {
    if (WaitForSingleObject(overlapped.hEvent, 10) != WAIT_OBJECT_0) {
      waited += 10;
      continue;
    }
    DWORD got = 0;
    GetOverlappedResult(directory, &overlapped, &got, FALSE);
    // The names of this batch, then watched again before they are held, so
    // that nothing written meanwhile is missed.
    std::wstring names[256];
    int named = 0;
    for (DWORD offset = 0; got != 0 && offset < got && named < 256;) {
      const auto* entry = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + offset);
      std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      const bool written = entry->Action == FILE_ACTION_ADDED || entry->Action == FILE_ACTION_MODIFIED ||
                           entry->Action == FILE_ACTION_RENAMED_NEW_NAME;
      bool seen = false;
      for (int i = 0; i < named; ++i) seen = seen || names[i] == name;
      if (written && scanned(name) && !seen) names[named++] = name;
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
    if (!watch()) return 6;
    for (int i = 0; i < named; ++i) scan(folder, names[i], arguments[4]);
  }
  CancelIo(directory);
  CloseHandle(directory);
  return 0;
}
