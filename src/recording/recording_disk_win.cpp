#include "recording/recording_disk.h"

#include <windows.h>

#include <cstdio>

#include "platform/file_calls_win.h"
#include "platform/gbk_wide_win.h"
#include "recording/recording_policy.h"

namespace {

// Every open shares reading and writing (and deleting, for the stamp's look),
// so that a viewer or an editor that has the file open never stops us, and
// we never stop them; a program that does not share is what we wait for.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

uint32_t theWaitAllowanceMs = 0;
RecordingRefusal theLastRefusal = RecordingRefusal::Other;

RecordingRefusal refusalOf(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT: return RecordingRefusal::InUse;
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

// Notes why the call just made failed; Refused, for the caller. Take the
// error before any other call: a later one may replace it.
RecordingFileOutcome refused(DWORD error) {
  theLastRefusal = refusalOf(error);
  return RecordingFileOutcome::Refused;
}
bool noted(DWORD error) {
  refused(error);
  return false;
}

// A refusal that passes: a file held for a moment. Access denied counts only
// on a file that exists (otherwise it is the folder's rights); the two
// ReplaceFileW errors are its way of saying that one of the files is held.
bool isShortRefusal(DWORD error, bool fileExists) {
  return refusalOf(error) == RecordingRefusal::InUse || (error == ERROR_ACCESS_DENIED && fileExists);
}

// After a call that failed with `error`: true, having paused, when it is to
// be tried again (recording_policy.h, rule 1); otherwise the refusal is noted.
bool waitOutRefusal(DWORD error, bool fileExists) {
  if (!isShortRefusal(error, fileExists) || theWaitAllowanceMs < kRefusalPauseMs) return noted(error);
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
// are no GBK text is refused rather than guessed at. A full path at or past
// MAX_PATH (the system's INI writer takes up to 259 characters, and the copy's
// name may be longer than the file's) is given the \\?\ prefix, which lifts
// the limit.
bool checkedWidePath(const std::string& path, std::wstring& wide) {
  if (MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0) <= 0) {
    return noted(ERROR_INVALID_NAME);
  }
  wide = ::widePath(path);
  return true;
}

std::wstring fullPath(const std::wstring& path) {
  DWORD length = windowsFileCalls.GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  length = windowsFileCalls.GetFullPathNameW(path.c_str(), length, &full[0], nullptr);
  if (length == 0 || length >= full.size()) return path;
  full.resize(length);
  return full;
}

std::wstring withoutLengthLimit(const std::wstring& path) {
  if (path.size() < MAX_PATH || path.compare(0, 4, L"\\\\?\\") == 0) return path;
  const std::wstring full = fullPath(path);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The copy and the journal: short names in the file's folder, told apart per
// file by a hash of its identity, so that any path the system's writer can
// write can be replaced, and the next run finds what an interrupted one left.
std::wstring besideName(const std::string& path, const std::wstring& wide, const wchar_t* extension) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : recordingFileIdentity(path)) hash = (hash ^ c) * 16777619u;
  const std::wstring full = fullPath(wide);
  const size_t slash = full.find_last_of(L"\\/");
  wchar_t name[32];
  swprintf(name, 32, L"~tw%08x.%ls", hash, extension);
  return withoutLengthLimit((slash == std::wstring::npos ? std::wstring() : full.substr(0, slash + 1)) + name);
}

HANDLE openWaiting(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
  for (;;) {
    HANDLE file = windowsFileCalls.CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    // Access denied on a file that is not there is the folder's rights.
    WIN32_FILE_ATTRIBUTE_DATA data;
    const bool exists = disposition == OPEN_EXISTING &&
                        (error != ERROR_ACCESS_DENIED ||
                         windowsFileCalls.GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    if (!waitOutRefusal(error, exists)) {
      SetLastError(error);
      return file;
    }
  }
}

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND; }

// Opens the file `path` names, which must exist, waiting out short refusals:
// Done with `file` open, Missing, or Refused.
RecordingFileOutcome openExisting(const std::string& path, DWORD access, DWORD share, HANDLE& file) {
  std::wstring wide;
  if (!checkedWidePath(path, wide)) return RecordingFileOutcome::Refused;
  file = openWaiting(withoutLengthLimit(wide), access, share, OPEN_EXISTING);
  if (file != INVALID_HANDLE_VALUE) return RecordingFileOutcome::Done;
  const DWORD error = GetLastError();
  return isMissing(error) ? RecordingFileOutcome::Missing : refused(error);
}

// The stamp of an open file, from the handle: what was written through it
// shows at once, whatever the file system does on closing.
bool stampOf(HANDLE file, RecordingFileStamp& stamp, DWORD* attributes = nullptr) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!windowsFileCalls.GetFileInformationByHandle(file, &info)) return noted(GetLastError());
  if (attributes != nullptr) *attributes = info.dwFileAttributes;
  stamp.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp.writeTime =
      (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  FILE_BASIC_INFO basic;
  stamp.changeTime = windowsFileCalls.GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)
                         ? static_cast<uint64_t>(basic.ChangeTime.QuadPart)
                         : 0;  // a file system that keeps none
  return true;
}

bool seekTo(HANDLE file, uint64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(offset);
  return windowsFileCalls.SetFilePointerEx(file, distance, nullptr, FILE_BEGIN) != 0 || noted(GetLastError());
}

bool readAt(HANDLE file, uint64_t offset, size_t length, std::string& bytes) {
  bytes.assign(length, '\0');
  if (!seekTo(file, offset)) return false;
  size_t done = 0;
  while (done < length) {
    DWORD chunk = length - done > 0x10000000 ? 0x10000000 : static_cast<DWORD>(length - done);
    DWORD got = 0;
    if (!windowsFileCalls.ReadFile(file, &bytes[done], chunk, &got, nullptr)) return noted(GetLastError());
    if (got == 0) return noted(ERROR_HANDLE_EOF);  // the file shrank meanwhile
    done += got;
  }
  return true;
}

bool writeAt(HANDLE file, uint64_t offset, const std::string& bytes) {
  if (!seekTo(file, offset)) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = bytes.size() - done > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size() - done);
    DWORD put = 0;
    if (!windowsFileCalls.WriteFile(file, bytes.data() + done, chunk, &put, nullptr)) return noted(GetLastError());
    if (put == 0) return noted(ERROR_DISK_FULL);
    done += put;
  }
  return true;
}

// Ends the file at `end`: what followed the bytes just written there.
bool endAt(HANDLE file, uint64_t end) {
  return seekTo(file, end) && (windowsFileCalls.SetEndOfFile(file) || noted(GetLastError()));
}

bool readWhole(HANDLE file, std::string& bytes, RecordingFileStamp& stamp) {
  return stampOf(file, stamp) && stamp.size < SIZE_MAX && readAt(file, 0, static_cast<size_t>(stamp.size), bytes);
}

// Writes the journal's content into the file, open as `file`, and flushes it.
RecordingFileOutcome writeInPlaceFromJournal(HANDLE file, const std::wstring& journal, RecordingFileStamp& stamp) {
  HANDLE journalFile = windowsFileCalls.CreateFileW(journal.c_str(), GENERIC_READ, kShareAll, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (journalFile == INVALID_HANDLE_VALUE) return refused(GetLastError());
  std::string bytes;
  RecordingFileStamp journalStamp;
  const bool read = readWhole(journalFile, bytes, journalStamp);
  windowsFileCalls.CloseHandle(journalFile);
  if (!read || !writeAt(file, 0, bytes) || !endAt(file, bytes.size())) return RecordingFileOutcome::Refused;
  if (!windowsFileCalls.FlushFileBuffers(file)) return refused(GetLastError());
  if (!stampOf(file, stamp)) return RecordingFileOutcome::Refused;
  return RecordingFileOutcome::Done;
}

// Removes the journal after a whole write; true when it is gone.
bool removeJournal(const std::wstring& journal) {
  return windowsFileCalls.DeleteFileW(journal.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// Puts the old file's attributes back on the file, where they were lost.
void keepAttributes(const std::wstring& path, bool hadAttributes, const WIN32_FILE_ATTRIBUTE_DATA& old) {
  WIN32_FILE_ATTRIBUTE_DATA now;
  if (hadAttributes && windowsFileCalls.GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &now) &&
      now.dwFileAttributes != old.dwFileAttributes) {
    windowsFileCalls.SetFileAttributesW(path.c_str(), old.dwFileAttributes);
  }
}

// The copy over the file: ReplaceFileW keeps what Windows keeps on a file
// (attributes, permissions, creation time, extra data streams); where the file
// system cannot replace (it fails otherwise than by a held file), a move. The
// old file's attributes are put back either way: a move drops them, and so
// does Wine's ReplaceFileW.
bool replaceWithCopy(const std::wstring& path, const std::wstring& copy, DWORD& error) {
  WIN32_FILE_ATTRIBUTE_DATA old;
  const bool hadAttributes = windowsFileCalls.GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &old) != 0;
  if (windowsFileCalls.ReplaceFileW(path.c_str(), copy.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                    nullptr)) {
    keepAttributes(path, hadAttributes, old);
    return true;
  }
  error = GetLastError();
  if (isShortRefusal(error, true)) return false;
  if (!windowsFileCalls.MoveFileExW(copy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    return false;
  }
  keepAttributes(path, hadAttributes, old);
  return true;
}

}  // namespace

RecordingRefusal lastRecordingRefusal() { return theLastRefusal; }

void setRecordingWaitAllowance(uint32_t milliseconds) { theWaitAllowanceMs = milliseconds; }

std::string recordingFileIdentity(const std::string& path) {
  std::wstring wide;
  if (!checkedWidePath(path, wide)) return path;
  // Windows compares file names without regard to case, ordinally: the
  // invariant upper case of the full path.
  const std::wstring full = fullPath(wide);
  std::wstring upper(full.size(), L'\0');
  if (!full.empty() && LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, full.c_str(),
                                     static_cast<int>(full.size()), &upper[0], static_cast<int>(upper.size()),
                                     nullptr, nullptr, 0) == 0) {
    upper = full;
  }
  std::string utf8(upper.size() * 3, '\0');
  const int length = WideCharToMultiByte(CP_UTF8, 0, upper.data(), static_cast<int>(upper.size()), &utf8[0],
                                         static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return utf8.empty() ? path : utf8;
}

RecordingFileOutcome checkRecordingFileWritable(const std::string& path) {
  std::wstring wide;
  if (!checkedWidePath(path, wide)) return RecordingFileOutcome::Refused;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!windowsFileCalls.GetFileAttributesExW(withoutLengthLimit(wide).c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = GetLastError();
    return isMissing(error) ? RecordingFileOutcome::Missing : refused(error);
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return refused(ERROR_DIRECTORY);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return refused(ERROR_ACCESS_DENIED);
  return RecordingFileOutcome::Done;
}

RecordingFileOutcome stampRecordingFile(const std::string& path, RecordingFileStamp& stamp) {
  HANDLE file = INVALID_HANDLE_VALUE;
  const RecordingFileOutcome opened = openExisting(path, FILE_READ_ATTRIBUTES, kShareAll, file);
  if (opened != RecordingFileOutcome::Done) return opened;
  const bool ok = stampOf(file, stamp);
  windowsFileCalls.CloseHandle(file);
  return ok ? RecordingFileOutcome::Done : RecordingFileOutcome::Refused;
}

RecordingFileOutcome readRecordingFilePart(const std::string& path, uint64_t offset, size_t length,
                                           std::string& bytes, RecordingFileStamp& stamp) {
  HANDLE file = INVALID_HANDLE_VALUE;
  const RecordingFileOutcome outcome = openExisting(path, GENERIC_READ, kShareAll, file);
  if (outcome != RecordingFileOutcome::Done) return outcome;
  RecordingFileStamp opened;
  bool ok = stampOf(file, opened);
  if (ok) {
    const uint64_t available = offset < opened.size ? opened.size - offset : 0;
    const uint64_t wanted = available < length ? available : length;
    // A whole file larger than this process can hold is refused, not cut short.
    ok = (wanted < SIZE_MAX || noted(ERROR_NOT_ENOUGH_MEMORY)) &&
         readAt(file, offset, static_cast<size_t>(wanted), bytes);
  }
  windowsFileCalls.CloseHandle(file);
  if (!ok) return RecordingFileOutcome::Refused;
  stamp = opened;
  return RecordingFileOutcome::Done;
}

RecordingFileOutcome readRecordingFile(const std::string& path, std::string& bytes, RecordingFileStamp& stamp) {
  return readRecordingFilePart(path, 0, SIZE_MAX, bytes, stamp);
}

RecordingFileOutcome createRecordingFile(const std::string& path, const std::string& bytes,
                                         RecordingFileStamp& stamp) {
  // Through a copy moved into place (a move that refuses to replace a file),
  // so that a write that fails part way leaves no torn file.
  std::wstring wide;
  if (!checkedWidePath(path, wide)) return RecordingFileOutcome::Refused;
  const RecordingFileOutcome written = writeRecordingCopy(path, bytes);
  if (written != RecordingFileOutcome::Done) return written;
  const std::wstring target = withoutLengthLimit(wide);
  const std::wstring copy = besideName(path, wide, L"tmp");
  if (!windowsFileCalls.MoveFileExW(copy.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    windowsFileCalls.DeleteFileW(copy.c_str());
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return RecordingFileOutcome::FileChanged;
    return refused(error);
  }
  stamp = RecordingFileStamp();  // left empty when it cannot be taken: read again before adding
  HANDLE file = windowsFileCalls.CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE && !stampOf(file, stamp)) stamp = RecordingFileStamp();
  if (file != INVALID_HANDLE_VALUE) windowsFileCalls.CloseHandle(file);
  return RecordingFileOutcome::Done;
}

RecordingFileOutcome appendToRecordingFile(const std::string& path, const RecordingFileStamp& expected,
                                           uint64_t keepLength, const std::string& bytes,
                                           RecordingFileStamp& stamp) {
  HANDLE file = INVALID_HANDLE_VALUE;
  const RecordingFileOutcome opened = openExisting(path, GENERIC_READ | GENERIC_WRITE, kShareReadWrite, file);
  if (opened == RecordingFileOutcome::Missing) return RecordingFileOutcome::FileChanged;
  if (opened != RecordingFileOutcome::Done) return opened;
  RecordingFileStamp now;
  RecordingFileOutcome outcome = RecordingFileOutcome::Refused;
  DWORD attributes = 0;
  if (stampOf(file, now, &attributes)) {
    const uint64_t end = keepLength + bytes.size();
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      refused(ERROR_ACCESS_DENIED);  // what Windows says; an administrator under Wine could write it
    } else if (now != expected) {
      outcome = RecordingFileOutcome::FileChanged;
    } else if (writeAt(file, keepLength, bytes) && (end >= now.size || endAt(file, end)) && stampOf(file, stamp)) {
      outcome = RecordingFileOutcome::Done;
    } else if (endAt(file, keepLength)) {
      // Cut back: the file keeps its earlier content. If even that fails the
      // stamp has moved, so the next write reads the file afresh.
    }
  }
  windowsFileCalls.CloseHandle(file);
  return outcome;
}

RecordingFileOutcome writeRecordingCopy(const std::string& path, const std::string& bytes) {
  std::wstring wide;
  if (!checkedWidePath(path, wide)) return RecordingFileOutcome::Refused;
  const std::wstring copy = besideName(path, wide, L"tmp");
  HANDLE file = openWaiting(copy, GENERIC_WRITE, 0, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return refused(GetLastError());
  bool ok = writeAt(file, 0, bytes) && (windowsFileCalls.FlushFileBuffers(file) || noted(GetLastError()));
  ok = (windowsFileCalls.CloseHandle(file) || noted(GetLastError())) && ok;
  if (ok) return RecordingFileOutcome::Done;
  windowsFileCalls.DeleteFileW(copy.c_str());
  return RecordingFileOutcome::Refused;
}

RecordingFileOutcome swapInRecordingCopy(const std::string& path, const RecordingFileStamp& expected,
                                         RecordingFileStamp& stamp, bool& journalLeft) {
  std::wstring wide;
  if (!checkedWidePath(path, wide)) return RecordingFileOutcome::Refused;
  const std::wstring target = withoutLengthLimit(wide);
  const std::wstring copy = besideName(path, wide, L"tmp");
  const std::wstring journal = besideName(path, wide, L"jnl");
  // The file as it is now, just before the swap: another program's save since
  // the copy was made must not be lost.
  HANDLE file = openWaiting(target, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return isMissing(error) ? RecordingFileOutcome::FileChanged : refused(error);
  }
  RecordingFileStamp now;
  const bool stamped = stampOf(file, now);
  windowsFileCalls.CloseHandle(file);
  if (!stamped) return RecordingFileOutcome::Refused;
  if (now != expected) return RecordingFileOutcome::FileChanged;

  DWORD error = 0;
  bool swapped = false;
  do {
    swapped = replaceWithCopy(target, copy, error);
  } while (!swapped && waitOutRefusal(error, true));
  if (swapped) {
    // Swapped: done, whatever follows. A stamp that cannot be taken is left
    // empty, so that the writer reads the file again before it adds to it.
    stamp = RecordingFileStamp();
    file = windowsFileCalls.CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE && !stampOf(file, stamp)) stamp = RecordingFileStamp();
    if (file != INVALID_HANDLE_VALUE) windowsFileCalls.CloseHandle(file);
    return RecordingFileOutcome::Done;
  }
  if (!isShortRefusal(error, true)) return refused(error);

  // Refused: a program holding the file sharing writing lets us write it in
  // place (recording_policy.h, rule 4), once the copy has become the journal;
  // a copy that cannot be renamed is the one held (a scanner), so wait.
  file = windowsFileCalls.CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, kShareReadWrite, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return refused(error);
  RecordingFileOutcome outcome = RecordingFileOutcome::Refused;
  if (!windowsFileCalls.MoveFileExW(copy.c_str(), journal.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    refused(error);
  } else if (!stampOf(file, now)) {
    windowsFileCalls.MoveFileExW(journal.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING);
  } else if (now != expected) {
    windowsFileCalls.DeleteFileW(journal.c_str());
    outcome = RecordingFileOutcome::FileChanged;
  } else {
    outcome = writeInPlaceFromJournal(file, journal, stamp);
    if (outcome == RecordingFileOutcome::Done) journalLeft = !removeJournal(journal);
    if (outcome == RecordingFileOutcome::Refused) outcome = RecordingFileOutcome::Interrupted;
  }
  windowsFileCalls.CloseHandle(file);
  return outcome;
}

RecordingFileOutcome finishRecordingJournal(const std::string& path, RecordingFileStamp& stamp, bool& journalLeft) {
  HANDLE file = INVALID_HANDLE_VALUE;
  if (openExisting(path, GENERIC_READ | GENERIC_WRITE, kShareReadWrite, file) != RecordingFileOutcome::Done) {
    return RecordingFileOutcome::Refused;
  }
  const std::wstring journal = besideName(path, ::widePath(path), L"jnl");
  const RecordingFileOutcome outcome = writeInPlaceFromJournal(file, journal, stamp);
  windowsFileCalls.CloseHandle(file);
  if (outcome == RecordingFileOutcome::Done) journalLeft = !removeJournal(journal);
  return outcome;
}

bool discardRecordingJournal(const std::string& path) {
  std::wstring wide;
  return !checkedWidePath(path, wide) || removeJournal(besideName(path, wide, L"jnl"));
}

void discardRecordingCopy(const std::string& path) {
  std::wstring wide;
  if (checkedWidePath(path, wide)) windowsFileCalls.DeleteFileW(besideName(path, wide, L"tmp").c_str());
}

RecordingRecovery recoverRecordingFile(const std::string& path) {
  std::wstring wide;
  if (!checkedWidePath(path, wide)) return RecordingRecovery::Nothing;
  const std::wstring target = withoutLengthLimit(wide);
  const std::wstring copy = besideName(path, wide, L"tmp");
  const std::wstring journal = besideName(path, wide, L"jnl");
  WIN32_FILE_ATTRIBUTE_DATA data;
  auto exists = [&](const std::wstring& name) {
    return windowsFileCalls.GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data) != 0;
  };
  if (exists(journal)) {
    HANDLE file = windowsFileCalls.CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, kShareReadWrite,
                                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return RecordingRecovery::Failed;
    std::string bytes, held;
    RecordingFileStamp stamp;
    HANDLE journalFile = windowsFileCalls.CreateFileW(journal.c_str(), GENERIC_READ, kShareAll, nullptr,
                                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool read = journalFile != INVALID_HANDLE_VALUE && readWhole(journalFile, held, stamp) &&
                      readWhole(file, bytes, stamp);
    if (journalFile != INVALID_HANDLE_VALUE) windowsFileCalls.CloseHandle(journalFile);
    // A file that holds the journal whole (and perhaps lines added since)
    // was written to the end: the journal was only left over.
    const bool leftOver = read && bytes.compare(0, held.size(), held) == 0;
    bool mended = false;
    if (read && !leftOver) mended = writeInPlaceFromJournal(file, journal, stamp) == RecordingFileOutcome::Done;
    windowsFileCalls.CloseHandle(file);
    if (!read || (!leftOver && !mended)) return RecordingRecovery::Failed;
    removeJournal(journal);
    return leftOver ? RecordingRecovery::Nothing : RecordingRecovery::MendedFromJournal;
  }
  if (!exists(copy)) return RecordingRecovery::Nothing;
  if (exists(target)) {
    windowsFileCalls.DeleteFileW(copy.c_str());  // stale: the file it was made for is there
    return RecordingRecovery::Nothing;
  }
  HANDLE file = windowsFileCalls.CreateFileW(copy.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return RecordingRecovery::Failed;
  std::string bytes;
  RecordingFileStamp stamp;
  const bool read = readWhole(file, bytes, stamp);
  windowsFileCalls.CloseHandle(file);
  if (!read || !recordingCopyIsWhole(bytes)) return RecordingRecovery::Nothing;
  return windowsFileCalls.MoveFileExW(copy.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)
             ? RecordingRecovery::CopyTakenBack
             : RecordingRecovery::Failed;
}
