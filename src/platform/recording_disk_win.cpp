#include "platform/recording_disk.h"

#include <windows.h>

#include "platform/gbk_wide_win.h"
#include "platform/file_calls_win.h"

namespace {

// Short refusals. An antivirus scanner, a backup tool or the search indexer
// opens a file that has just been written for a moment, without sharing it;
// an open of the recording file, or the move of its new content over it, then
// fails with a sharing violation, a lock violation or access denied. Such a
// call is tried again after a pause of 5 ms for as long as the allowance set
// by the caller lasts (the capture gives 20 ms per tick). A longer refusal
// fails the call, and the capture keeps the write pending for a later tick.
constexpr DWORD kRefusalPauseMs = 5;
uint32_t theWaitAllowanceMs = 0;
RecordingRefusal theLastRefusal = RecordingRefusal::Other;

RecordingRefusal refusalOf(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return RecordingRefusal::InUse;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return RecordingRefusal::NoPermission;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return RecordingRefusal::BadPath;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return RecordingRefusal::DiskFull;
    default: return RecordingRefusal::Other;
  }
}

// Notes why the call just made failed; false, for the caller to return. Take
// the error before any other call: a later one may replace it.
bool refused(DWORD error) {
  theLastRefusal = refusalOf(error);
  return false;
}

// After a call that failed with `error`: true, having paused, when it is to
// be tried again; otherwise the refusal is noted. Access denied counts as
// short only on a file that exists (otherwise it is the folder's rights).
bool waitOutRefusal(DWORD error, bool fileExists) {
  const bool shortRefusal = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                            (error == ERROR_ACCESS_DENIED && fileExists);
  if (!shortRefusal || theWaitAllowanceMs < kRefusalPauseMs) return refused(error);
  const DWORD before = windowsFileCalls.GetTickCount();
  windowsFileCalls.Sleep(kRefusalPauseMs);
  // The tick count moves in steps of up to 16 ms, and so may a pause: count
  // what passed, and at least the pause asked for.
  DWORD waited = windowsFileCalls.GetTickCount() - before;
  if (waited < kRefusalPauseMs) waited = kRefusalPauseMs;
  theWaitAllowanceMs = waited >= theWaitAllowanceMs ? 0 : theWaitAllowanceMs - waited;
  return true;
}

// Paths are GBK whatever the system's code page is: a path with bytes that
// are no GBK text is refused rather than guessed at.
bool checkedWidePath(const std::string& path, std::wstring& wide) {
  if (MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0) <= 0) {
    return refused(ERROR_INVALID_NAME);
  }
  wide = ::widePath(path);
  return true;
}

HANDLE openExisting(const std::wstring& path, DWORD access) {
  for (;;) {
    HANDLE file = windowsFileCalls.CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || !waitOutRefusal(GetLastError(), true)) return file;
  }
}

bool seekTo(HANDLE file, uint64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(offset);
  return windowsFileCalls.SetFilePointerEx(file, distance, nullptr, FILE_BEGIN) != 0;
}

bool readAt(HANDLE file, uint64_t offset, size_t length, std::string& bytes) {
  bytes.assign(length, '\0');
  if (!seekTo(file, offset)) return refused(GetLastError());
  size_t done = 0;
  while (done < length) {
    DWORD chunk = length - done > 0x10000000 ? 0x10000000 : static_cast<DWORD>(length - done);
    DWORD got = 0;
    if (!windowsFileCalls.ReadFile(file, &bytes[done], chunk, &got, nullptr)) return refused(GetLastError());
    if (got == 0) return refused(ERROR_HANDLE_EOF);  // the file shrank meanwhile
    done += got;
  }
  return true;
}

bool writeAll(HANDLE file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = bytes.size() - done > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size() - done);
    DWORD put = 0;
    if (!windowsFileCalls.WriteFile(file, bytes.data() + done, chunk, &put, nullptr)) return refused(GetLastError());
    if (put == 0) return refused(ERROR_DISK_FULL);
    done += put;
  }
  return true;
}

// By path, without opening the file: an open and close costs far more under
// Wine, and this runs twice for every recorded line.
RecordingFileProbe probeWide(const std::wstring& path, RecordingFileStamp& stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!windowsFileCalls.GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return RecordingFileProbe::Missing;
    refused(error);
    return RecordingFileProbe::Failed;
  }
  if (data.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
    refused(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? ERROR_ACCESS_DENIED : ERROR_DIRECTORY);
    return RecordingFileProbe::Failed;
  }
  stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  stamp.writeTime = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                    data.ftLastWriteTime.dwLowDateTime;
  return RecordingFileProbe::Present;
}

}  // namespace

RecordingRefusal lastRecordingRefusal() { return theLastRefusal; }

void setRecordingWaitAllowance(uint32_t milliseconds) { theWaitAllowanceMs = milliseconds; }

RecordingFileProbe probeRecordingFile(const std::string& path, RecordingFileStamp& stamp) {
  std::wstring wide;
  if (!checkedWidePath(path, wide)) return RecordingFileProbe::Failed;
  return probeWide(wide, stamp);
}

bool readRecordingFilePart(const std::string& path, uint64_t offset, size_t length, std::string& bytes,
                           RecordingFileStamp& stamp) {
  std::wstring wide;
  if (!checkedWidePath(path, wide)) return false;
  // The stamp first: a change made while reading shows at the next probe.
  RecordingFileStamp before;
  if (probeWide(wide, before) == RecordingFileProbe::Failed) return false;
  HANDLE file = openExisting(wide, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = windowsFileCalls.GetFileSizeEx(file, &size) != 0;
  if (!ok) refused(GetLastError());
  if (ok) {
    const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
    const uint64_t available = offset < fileSize ? fileSize - offset : 0;
    const uint64_t wanted = available < length ? available : length;
    // A whole file larger than this process can hold is refused, not cut short.
    ok = wanted < SIZE_MAX && readAt(file, offset, static_cast<size_t>(wanted), bytes);
  }
  windowsFileCalls.CloseHandle(file);
  if (ok) stamp = before;
  return ok;
}

bool readRecordingFile(const std::string& path, std::string& bytes, RecordingFileStamp& stamp) {
  return readRecordingFilePart(path, 0, SIZE_MAX, bytes, stamp);
}

RecordingAppend appendToRecordingFile(const std::string& path, uint64_t expectedSize, const std::string& bytes,
                                      RecordingFileStamp& stamp) {
  std::wstring wide;
  if (!checkedWidePath(path, wide)) return RecordingAppend::Failed;
  HANDLE file = openExisting(wide, GENERIC_READ | GENERIC_WRITE);
  if (file == INVALID_HANDLE_VALUE) return RecordingAppend::Failed;
  LARGE_INTEGER size;
  if (!windowsFileCalls.GetFileSizeEx(file, &size)) {
    refused(GetLastError());
    windowsFileCalls.CloseHandle(file);
    return RecordingAppend::Failed;
  }
  if (static_cast<uint64_t>(size.QuadPart) != expectedSize) {
    windowsFileCalls.CloseHandle(file);
    return RecordingAppend::FileChanged;
  }
  bool ok = seekTo(file, expectedSize) && writeAll(file, bytes);
  if (!ok && seekTo(file, expectedSize)) windowsFileCalls.SetEndOfFile(file);  // keep the file as it was
  windowsFileCalls.CloseHandle(file);
  if (ok) ok = probeWide(wide, stamp) == RecordingFileProbe::Present;
  return ok ? RecordingAppend::Appended : RecordingAppend::Failed;
}

bool replaceRecordingFile(const std::string& path, const std::string& bytes, RecordingFileStamp& stamp) {
  std::wstring wide;
  if (!checkedWidePath(path, wide)) return false;
  const std::wstring newPath = wide + L".new";
  HANDLE file = INVALID_HANDLE_VALUE;
  do {
    file = windowsFileCalls.CreateFileW(newPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
  } while (file == INVALID_HANDLE_VALUE && waitOutRefusal(GetLastError(), false));
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = writeAll(file, bytes) && (windowsFileCalls.FlushFileBuffers(file) || refused(GetLastError()));
  ok = (windowsFileCalls.CloseHandle(file) || refused(GetLastError())) && ok;
  while (ok && !windowsFileCalls.MoveFileExW(newPath.c_str(), wide.c_str(),
                                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = waitOutRefusal(GetLastError(), true);
  }
  if (!ok) {
    windowsFileCalls.DeleteFileW(newPath.c_str());
    return false;
  }
  return probeWide(wide, stamp) == RecordingFileProbe::Present;
}
