#include "recording/recording_disk.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_calls_posix.h"
#include "recording/recording_policy.h"

namespace {

// The twin of the Windows side: what it calls a sharing violation is EBUSY
// here (the tests make the calls fail that way).
constexpr uint64_t kRefusalPauseNs = uint64_t{kRefusalPauseMs} * 1000000u;
uint64_t theWaitAllowanceNs = 0;
RecordingRefusal theLastRefusal = RecordingRefusal::Other;

RecordingRefusal refusalOf(int error) {
  switch (error) {
    case EBUSY:
    case ETXTBSY:
    case EAGAIN: return RecordingRefusal::InUse;
    case EACCES:
    case EPERM:
    case EROFS: return RecordingRefusal::NoPermission;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case EILSEQ: return RecordingRefusal::BadPath;
    case ENOSPC:
    case EDQUOT: return RecordingRefusal::DiskFull;
    default: return RecordingRefusal::Other;
  }
}

// Notes why the call just made failed (its errno); Refused, for the caller.
RecordingFileOutcome refused(int error) {
  theLastRefusal = refusalOf(error);
  return RecordingFileOutcome::Refused;
}

// The same for a call whose failure ends a chain of && : false.
bool noted(int error) {
  refused(error);
  return false;
}

uint64_t monotonicNs() {
  struct timespec now {};
  posixFileCalls.clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// A refusal that passes: a file held for a moment (access denied counts only
// on a file that exists; otherwise it is the folder's rights).
bool isShortRefusal(int error, bool fileExists) {
  return refusalOf(error) == RecordingRefusal::InUse || (error == EACCES && fileExists);
}

// After a call that failed with `error`: true, having paused, when it is to
// be tried again (recording_policy.h, rule 1); otherwise the refusal is noted.
bool waitOutRefusal(int error, bool fileExists) {
  if (!isShortRefusal(error, fileExists) || theWaitAllowanceNs < kRefusalPauseNs) {
    refused(error);
    return false;
  }
  const uint64_t before = monotonicNs();
  struct timespec pause {0, static_cast<long>(kRefusalPauseNs)};
  posixFileCalls.nanosleep(&pause, nullptr);
  uint64_t waited = monotonicNs() - before;
  if (waited < kRefusalPauseNs) waited = kRefusalPauseNs;
  theWaitAllowanceNs = waited >= theWaitAllowanceNs ? 0 : theWaitAllowanceNs - waited;
  return true;
}

// Access denied on a file that is not there is the folder's rights, never a
// short refusal, whatever the caller expected.
int openWaiting(const std::string& path, int flags, bool fileExists) {
  for (;;) {
    int fd = posixFileCalls.open(path.c_str(), flags, 0644);
    if (fd >= 0) return fd;
    const int error = errno;
    const bool exists = fileExists && (error != EACCES || posixFileCalls.access(path.c_str(), F_OK) == 0);
    if (!waitOutRefusal(error, exists)) {
      errno = error;
      return fd;
    }
  }
}

// The stamp of an open file; false (the refusal noted) when it cannot be taken.
bool stampOf(int fd, RecordingFileStamp& stamp) {
  struct stat info;
  if (posixFileCalls.fstat(fd, &info) != 0) {
    refused(errno);
    return false;
  }
  stamp.size = static_cast<uint64_t>(info.st_size);
  stamp.writeTime = static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
                    static_cast<uint64_t>(info.st_mtim.tv_nsec);
  stamp.changeTime = static_cast<uint64_t>(info.st_ctim.tv_sec) * 1000000000u +
                     static_cast<uint64_t>(info.st_ctim.tv_nsec);
  return true;
}

bool readAt(int fd, uint64_t offset, size_t length, std::string& bytes) {
  bytes.assign(length, '\0');
  size_t done = 0;
  while (done < length) {
    ssize_t got = posixFileCalls.pread(fd, &bytes[done], length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {  // 0: the file shrank meanwhile
      refused(got < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

bool writeAt(int fd, uint64_t offset, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put =
        posixFileCalls.pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      refused(put < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

// Cuts the file at `end` when it is longer (what followed the bytes just
// written at its end).
bool cutAt(int fd, uint64_t end, uint64_t size) {
  return end >= size || posixFileCalls.ftruncate(fd, static_cast<off_t>(end)) == 0 || noted(errno);
}

// Reads the whole of an open file.
bool readWhole(int fd, std::string& bytes, RecordingFileStamp& stamp) {
  return stampOf(fd, stamp) && stamp.size < SIZE_MAX && readAt(fd, 0, static_cast<size_t>(stamp.size), bytes);
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// The copy and the journal: short names in the file's folder, told apart per
// file by a hash of its identity, so that any path that can be written can be
// replaced, and the next run finds what an interrupted one left.
std::string besideName(const std::string& path, const char* extension) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : recordingFileIdentity(path)) hash = (hash ^ c) * 16777619u;
  char name[32];
  snprintf(name, sizeof name, "/~tw%08x.%s", hash, extension);
  return folderOf(path) + name;
}
std::string copyPathOf(const std::string& path) { return besideName(path, "tmp"); }
std::string journalPathOf(const std::string& path) { return besideName(path, "jnl"); }

// Writes the journal's content into the file, opened as `fd`, and flushes it.
RecordingFileOutcome writeInPlaceFromJournal(int fd, const std::string& journal, RecordingFileStamp& stamp) {
  int journalFd = posixFileCalls.open(journal.c_str(), O_RDONLY, 0);
  if (journalFd < 0) return refused(errno);
  std::string bytes;
  RecordingFileStamp journalStamp;
  const bool read = readWhole(journalFd, bytes, journalStamp);
  posixFileCalls.close(journalFd);
  if (!read) return RecordingFileOutcome::Refused;
  if (!writeAt(fd, 0, bytes)) return RecordingFileOutcome::Refused;
  if (posixFileCalls.ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return refused(errno);
  if (posixFileCalls.fsync(fd) != 0) return refused(errno);
  if (!stampOf(fd, stamp)) return RecordingFileOutcome::Refused;
  return RecordingFileOutcome::Done;
}

// Removes the journal after a whole write; true when it is gone.
bool removeJournal(const std::string& journal) {
  return posixFileCalls.unlink(journal.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

RecordingRefusal lastRecordingRefusal() { return theLastRefusal; }

void setRecordingWaitAllowance(uint32_t milliseconds) {
  theWaitAllowanceNs = static_cast<uint64_t>(milliseconds) * 1000000u;
}

std::string recordingFileIdentity(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char resolved[PATH_MAX];
  if (posixFileCalls.realpath(folderOf(path).c_str(), resolved) == nullptr) return path;
  std::string identity = resolved;
  if (identity != "/") identity += '/';
  return identity + name;
}

RecordingFileOutcome checkRecordingFileWritable(const std::string& path) {
  struct stat info;
  if (posixFileCalls.stat(path.c_str(), &info) != 0) {
    return errno == ENOENT ? RecordingFileOutcome::Missing : refused(errno);
  }
  if (S_ISDIR(info.st_mode)) return refused(ENOTDIR);
  if (posixFileCalls.access(path.c_str(), W_OK) != 0) return refused(errno);
  return RecordingFileOutcome::Done;
}

RecordingFileOutcome stampRecordingFile(const std::string& path, RecordingFileStamp& stamp) {
  int fd = openWaiting(path, O_RDONLY, true);
  if (fd < 0) return errno == ENOENT ? RecordingFileOutcome::Missing : RecordingFileOutcome::Refused;
  const bool ok = stampOf(fd, stamp);
  posixFileCalls.close(fd);
  return ok ? RecordingFileOutcome::Done : RecordingFileOutcome::Refused;
}

RecordingFileOutcome readRecordingFilePart(const std::string& path, uint64_t offset, size_t length,
                                           std::string& bytes, RecordingFileStamp& stamp) {
  int fd = openWaiting(path, O_RDONLY, true);
  if (fd < 0) return errno == ENOENT ? RecordingFileOutcome::Missing : RecordingFileOutcome::Refused;
  RecordingFileStamp opened;
  bool ok = stampOf(fd, opened);
  if (ok) {
    const uint64_t available = offset < opened.size ? opened.size - offset : 0;
    const uint64_t wanted = available < length ? available : length;
    // A whole file larger than this process can hold is refused, not cut short.
    ok = wanted < SIZE_MAX && readAt(fd, offset, static_cast<size_t>(wanted), bytes);
  }
  posixFileCalls.close(fd);
  if (!ok) return RecordingFileOutcome::Refused;
  stamp = opened;
  return RecordingFileOutcome::Done;
}

RecordingFileOutcome readRecordingFile(const std::string& path, std::string& bytes, RecordingFileStamp& stamp) {
  return readRecordingFilePart(path, 0, SIZE_MAX, bytes, stamp);
}

RecordingFileOutcome createRecordingFile(const std::string& path, const std::string& bytes,
                                         RecordingFileStamp& stamp) {
  // Through a copy moved into place, so that a write that fails part way
  // leaves no torn file. (Windows refuses to move onto a file that is there;
  // here that is looked at just before.)
  const RecordingFileOutcome written = writeRecordingCopy(path, bytes);
  if (written != RecordingFileOutcome::Done) return written;
  const std::string copy = copyPathOf(path);
  if (posixFileCalls.access(path.c_str(), F_OK) == 0) {
    posixFileCalls.unlink(copy.c_str());
    return RecordingFileOutcome::FileChanged;
  }
  if (posixFileCalls.rename(copy.c_str(), path.c_str()) != 0) {
    const int error = errno;
    posixFileCalls.unlink(copy.c_str());
    return refused(error);
  }
  stamp = RecordingFileStamp();  // left empty when it cannot be taken: read again before adding
  const int fd = posixFileCalls.open(path.c_str(), O_RDONLY, 0);
  if (fd >= 0 && !stampOf(fd, stamp)) stamp = RecordingFileStamp();
  if (fd >= 0) posixFileCalls.close(fd);
  return RecordingFileOutcome::Done;
}

RecordingFileOutcome appendToRecordingFile(const std::string& path, const RecordingFileStamp& expected,
                                           uint64_t keepLength, const std::string& bytes,
                                           RecordingFileStamp& stamp) {
  int fd = openWaiting(path, O_RDWR, true);
  if (fd < 0) return errno == ENOENT ? RecordingFileOutcome::FileChanged : RecordingFileOutcome::Refused;
  RecordingFileStamp now;
  RecordingFileOutcome outcome = RecordingFileOutcome::Refused;
  if (stampOf(fd, now)) {
    const uint64_t end = keepLength + bytes.size();
    if (now != expected) {
      outcome = RecordingFileOutcome::FileChanged;
    } else if (writeAt(fd, keepLength, bytes) && cutAt(fd, end, now.size) && stampOf(fd, stamp)) {
      outcome = RecordingFileOutcome::Done;
    } else {
      // Back to the earlier content; if even that fails the stamp has moved,
      // so the next write reads the file afresh.
      posixFileCalls.ftruncate(fd, static_cast<off_t>(keepLength));
    }
  }
  posixFileCalls.close(fd);
  return outcome;
}

RecordingFileOutcome writeRecordingCopy(const std::string& path, const std::string& bytes) {
  const std::string copy = copyPathOf(path);
  int fd = openWaiting(copy, O_WRONLY | O_CREAT | O_TRUNC, false);
  if (fd < 0) return RecordingFileOutcome::Refused;
  bool ok = writeAt(fd, 0, bytes) && (posixFileCalls.fsync(fd) == 0 || noted(errno));
  ok = (posixFileCalls.close(fd) == 0 || noted(errno)) && ok;
  if (ok) return RecordingFileOutcome::Done;
  posixFileCalls.unlink(copy.c_str());
  return RecordingFileOutcome::Refused;
}

RecordingFileOutcome swapInRecordingCopy(const std::string& path, const RecordingFileStamp& expected,
                                         RecordingFileStamp& stamp, bool& journalLeft) {
  const std::string copy = copyPathOf(path);
  const std::string journal = journalPathOf(path);
  // The file as it is now, just before the move: another program's save since
  // the copy was made must not be lost.
  int fd = openWaiting(path, O_RDONLY, true);
  if (fd < 0) return errno == ENOENT ? RecordingFileOutcome::FileChanged : RecordingFileOutcome::Refused;
  RecordingFileStamp now;
  const bool stamped = stampOf(fd, now);
  posixFileCalls.close(fd);
  if (!stamped) return RecordingFileOutcome::Refused;
  if (now != expected) return RecordingFileOutcome::FileChanged;

  int error = 0;
  bool moved = false;
  for (;;) {
    moved = posixFileCalls.rename(copy.c_str(), path.c_str()) == 0;
    if (moved) break;
    error = errno;
    if (!waitOutRefusal(error, true)) break;
  }
  if (moved) {
    // Moved: done, whatever follows. A stamp that cannot be taken is left
    // empty, so that the writer reads the file again before it adds to it.
    stamp = RecordingFileStamp();
    fd = posixFileCalls.open(path.c_str(), O_RDONLY, 0);
    if (fd >= 0 && !stampOf(fd, stamp)) stamp = RecordingFileStamp();
    if (fd >= 0) posixFileCalls.close(fd);
    return RecordingFileOutcome::Done;
  }
  if (!isShortRefusal(error, true)) return refused(error);

  // Refused: write in place when the file can be opened for writing (it is
  // held sharing writing) and the copy can become the journal (it is not the
  // one held).
  fd = posixFileCalls.open(path.c_str(), O_RDWR, 0);
  if (fd < 0) return refused(error);
  RecordingFileOutcome outcome = RecordingFileOutcome::Refused;
  if (posixFileCalls.rename(copy.c_str(), journal.c_str()) != 0) {
    refused(error);
  } else if (!stampOf(fd, now)) {
    posixFileCalls.rename(journal.c_str(), copy.c_str());
  } else if (now != expected) {
    posixFileCalls.unlink(journal.c_str());
    outcome = RecordingFileOutcome::FileChanged;
  } else {
    outcome = writeInPlaceFromJournal(fd, journal, stamp);
    if (outcome == RecordingFileOutcome::Done) journalLeft = !removeJournal(journal);
    if (outcome == RecordingFileOutcome::Refused) outcome = RecordingFileOutcome::Interrupted;
  }
  posixFileCalls.close(fd);
  return outcome;
}

RecordingFileOutcome finishRecordingJournal(const std::string& path, RecordingFileStamp& stamp, bool& journalLeft) {
  const int fd = openWaiting(path, O_RDWR, true);
  if (fd < 0) return RecordingFileOutcome::Refused;
  const std::string journal = journalPathOf(path);
  const RecordingFileOutcome outcome = writeInPlaceFromJournal(fd, journal, stamp);
  posixFileCalls.close(fd);
  if (outcome == RecordingFileOutcome::Done) journalLeft = !removeJournal(journal);
  return outcome;
}

bool discardRecordingJournal(const std::string& path) { return removeJournal(journalPathOf(path)); }

void discardRecordingCopy(const std::string& path) { posixFileCalls.unlink(copyPathOf(path).c_str()); }

RecordingRecovery recoverRecordingFile(const std::string& path) {
  const std::string copy = copyPathOf(path);
  const std::string journal = journalPathOf(path);
  if (posixFileCalls.access(journal.c_str(), F_OK) == 0) {
    int fd = posixFileCalls.open(path.c_str(), O_RDWR | O_CREAT, 0644);
    if (fd < 0) return RecordingRecovery::Failed;
    std::string file, held;
    RecordingFileStamp stamp;
    const int journalFd = posixFileCalls.open(journal.c_str(), O_RDONLY, 0);
    const bool read = journalFd >= 0 && readWhole(journalFd, held, stamp) && readWhole(fd, file, stamp);
    if (journalFd >= 0) posixFileCalls.close(journalFd);
    bool mended = false;
    const bool leftOver = read && file.compare(0, held.size(), held) == 0;
    if (read && !leftOver) mended = writeInPlaceFromJournal(fd, journal, stamp) == RecordingFileOutcome::Done;
    posixFileCalls.close(fd);
    if (!read || (!leftOver && !mended)) return RecordingRecovery::Failed;
    removeJournal(journal);
    return leftOver ? RecordingRecovery::Nothing : RecordingRecovery::MendedFromJournal;
  }
  if (posixFileCalls.access(copy.c_str(), F_OK) != 0) return RecordingRecovery::Nothing;
  if (posixFileCalls.access(path.c_str(), F_OK) == 0) {
    posixFileCalls.unlink(copy.c_str());  // stale: the file it was made for is there
    return RecordingRecovery::Nothing;
  }
  std::string bytes;
  RecordingFileStamp stamp;
  int fd = posixFileCalls.open(copy.c_str(), O_RDONLY, 0);
  if (fd < 0) return RecordingRecovery::Failed;
  const bool read = readWhole(fd, bytes, stamp);
  posixFileCalls.close(fd);
  if (!read || !recordingCopyIsWhole(bytes)) return RecordingRecovery::Nothing;
  return posixFileCalls.rename(copy.c_str(), path.c_str()) == 0 ? RecordingRecovery::CopyTakenBack
                                                                 : RecordingRecovery::Failed;
}
