#include <windows.h>

#include <algorithm>

#include "common/tool_console.h"

namespace {

// Invalid UTF-8 becomes U+FFFD: the text is shown, never dropped.
std::wstring wideFromUtf8(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, &wide[0], length);
  return wide;
}

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

bool writeConsole(HANDLE console, const std::wstring& text) {
  size_t at = !text.empty() && text[0] == 0xFEFF ? 1 : 0;  // a mark shows as nothing or a box
  while (at < text.size()) {
    // Older consoles refuse a single write of more than about 64 KB; a
    // surrogate pair is never split between two writes.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - at, 8192));
    if (chunk > 1 && at + chunk < text.size() && IS_HIGH_SURROGATE(text[at + chunk - 1])) --chunk;
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data() + at, chunk, &written, nullptr) || written == 0) return false;
    at += written;
  }
  return true;
}

bool writeBytes(HANDLE file, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1u << 20));
    if (!WriteFile(file, bytes.data() + at, chunk, &written, nullptr) || written == 0) return false;
    at += written;
  }
  return true;
}

}  // namespace

bool writeToolText(ToolStream stream, const std::string& utf8) {
  HANDLE handle = GetStdHandle(stream == ToolStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (isConsole(handle)) return writeConsole(handle, wideFromUtf8(utf8));
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return utf8.empty();
  return writeBytes(handle, utf8);
}

bool startedOnItsOwnConsole() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1 && isConsole(GetStdHandle(STD_OUTPUT_HANDLE));
}

void showToolMessage(const std::string& title, const std::string& utf8, bool failure) {
  if (startedOnItsOwnConsole()) {
    HWND console = GetConsoleWindow();
    if (console != nullptr) ShowWindow(console, SW_HIDE);  // an empty console behind the box says nothing
  }
  MessageBoxW(nullptr, wideFromUtf8(utf8).c_str(), wideFromUtf8(title).c_str(),
              MB_OK | MB_SETFOREGROUND | (failure ? MB_ICONERROR : MB_ICONINFORMATION));
}
