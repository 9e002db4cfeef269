// Another program holding the recording file, as an editor, a backup tool or
// an antivirus scan may: opens FILE without sharing it, says so by creating
// READY, keeps it open until RELEASE exists (a minute at most), then closes it.
//   recording_file_holder FILE READY RELEASE
#include <windows.h>

#include <shellapi.h>

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != 4) return 2;
  HANDLE held = CreateFileW(arguments[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 3;
  HANDLE ready = CreateFileW(arguments[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 4;
  CloseHandle(ready);
  for (int waited = 0; waited < 60000 && GetFileAttributesW(arguments[3]) == INVALID_FILE_ATTRIBUTES; waited += 10) {
    Sleep(10);
  }
  CloseHandle(held);
  return 0;
}
