// Windows: arguments taken as UTF-16 and files opened by UTF-16 names, both
// converted with code page 936, so the tools name the same files as the tool
// on any system code page.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>

#include "common/gbk_utf8.h"
#include "common/tool_files.h"
#include "platform/gbk_wide_win.h"

std::vector<std::string> toolArguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  // Every argument is a path or an option; a path with characters GBK lacks
  // becomes a stand-in that the file functions turn back into the real path.
  for (int i = 1; i < count; ++i) {
    std::string arg;
    windowsPathToGbk(wide[i], arg);
    args.push_back(arg);
  }
  LocalFree(wide);
  return args;
}

static ToolFileRead readFailure(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ToolFileRead::Missing;
    // A read over a byte another program has locked fails (the lookup tables'
    // one-byte locks are held while Tallowick searches); so does opening a
    // file another program opened without sharing it.
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION:
      return ToolFileRead::InUse;
    default:
      return ToolFileRead::Failed;
  }
}

ToolFileRead readToolFile(const std::string& path, std::string& bytes) {
  FileStamp stamp;
  return readToolFileFrom(path, 0, bytes, stamp);
}

ToolFileRead readToolFileFrom(const std::string& path, uint64_t offset, std::string& bytes, FileStamp& stamp) {
  bytes.clear();
  HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return readFailure(GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    return readFailure(error);
  }
  stamp.volume = info.dwVolumeSerialNumber;
  stamp.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.modified = static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                        info.ftLastWriteTime.dwLowDateTime);
  const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    return readFailure(error);
  }
  // Straight into the text, sized by the file's length; a file that grows
  // meanwhile is read on to its end. A folder fails at ReadFile.
  bytes.resize(size > offset ? static_cast<size_t>(size - offset) + 1 : 65536);
  ToolFileRead result = ToolFileRead::Read;
  size_t filled = 0;
  for (;;) {
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(bytes.size() - filled, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file, &bytes[filled], wanted, &got, nullptr)) {
      result = readFailure(GetLastError());
      break;
    }
    if (got == 0) break;
    filled += got;
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
  }
  bytes.resize(filled);
  stamp.size = std::max(size, offset + filled);
  CloseHandle(file);
  return result;
}

bool writeToolFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = _wfopen(widePath(path).c_str(), L"wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

void removeToolFile(const std::string& path) { _wremove(widePath(path).c_str()); }

std::string pathForDisplay(const std::string& path) {
  std::string utf8;
  gbkToUtf8(path, utf8);
  return utf8;
}
