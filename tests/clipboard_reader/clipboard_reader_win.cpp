// Prints the clipboard's Unicode text as UTF-8, for the tests of what
// `transcript --follow --clipboard` puts there: a program of its own, as a
// translation tool reading the clipboard is. Exit status 1 when the clipboard
// holds no text or cannot be opened.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  for (int attempt = 0; attempt < 50 && !OpenClipboard(nullptr); ++attempt) Sleep(20);
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const wchar_t* wide = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  std::string utf8;
  if (wide != nullptr) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    utf8.resize(length > 0 ? static_cast<size_t>(length) : 1);
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &utf8[0], length, nullptr, nullptr);
    utf8.resize(utf8.size() - 1);  // the terminating NUL
    GlobalUnlock(data);
  }
  CloseClipboard();
  if (wide == nullptr) return 1;
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  return 0;
}
