/*
 * The POSIX side of the recording-file layer. It probes with stat, reads all or part of a file,
 * appends only while the size is unchanged, and replaces a file by writing a ".new" sibling and
 * renaming it over the original. Each failure maps its errno into a RecordingRefusal held for
 * lastRecordingRefusal. Opens and the rename retry short refusals with 5 ms pauses. Each pause
 * draws down a nanosecond allowance that setRecordingWaitAllowance refills.
 */
#include "platform/recording_disk.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_calls_posix.h"

namespace {

// Short refusals, the twin of the Windows side's: a file busy in another
// program is tried again after a pause of 5 ms while the allowance lasts.
constexpr long kRefusalPauseNs = 5 * 1000 * 1000;
// Nanoseconds of waiting left. Only waitOutRefusal lowers it, and only the setter raises it.
uint64_t theWaitAllowanceNs = 0;
// Written only on failure, so a call that succeeds leaves the previous refusal in place.
RecordingRefusal theLastRefusal = RecordingRefusal::Other;

// An errno of 0, which readAt passes for a file that ended early, maps to Other.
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

// Notes why the call just made failed (its errno); false, for the caller.
bool refused(int error) {
  // Returning false lets callers write "return refused(errno)" or "|| refused(errno)" inside a
  // condition.
  theLastRefusal = refusalOf(error);
  return false;
}

uint64_t monotonicNs() {
  struct timespec now {};
  posixFileCalls.clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

// After a call that failed with `error`: true, having paused, when it is to
// be tried again; otherwise the refusal is noted. Access denied counts as
// short only on a file that exists.
bool waitOutRefusal(int error, bool fileExists) {
  // Access denied counts as short only on an existing file; on a file being created it means no
  // permission. A retry needs at least one full pause left in the allowance.
  const bool shortRefusal = refusalOf(error) == RecordingRefusal::InUse || (error == EACCES && fileExists);
  if (!shortRefusal || theWaitAllowanceNs < static_cast<uint64_t>(kRefusalPauseNs)) return refused(error);
  const uint64_t before = monotonicNs();
  struct timespec pause {0, kRefusalPauseNs};
  posixFileCalls.nanosleep(&pause, nullptr);
  uint64_t waited = monotonicNs() - before;
  // Each pause is charged at least 5 ms, even if the sleep ended early, so the allowance always
  // shrinks. With 12 ms, two pauses leave 2 ms, and the next refusal fails.
  if (waited < static_cast<uint64_t>(kRefusalPauseNs)) waited = kRefusalPauseNs;
  theWaitAllowanceNs = waited >= theWaitAllowanceNs ? 0 : theWaitAllowanceNs - waited;
  return true;
}

// Returns -1 with the refusal noted once a refusal is not waited out. Mode 0644 matters only with
// O_CREAT.
int openWaiting(const std::string& path, int flags, bool fileExists) {
  for (;;) {
    int fd = posixFileCalls.open(path.c_str(), flags, 0644);
    if (fd >= 0 || !waitOutRefusal(errno, fileExists)) return fd;
  }
}

RecordingFileStamp stampOf(const struct stat& info) {
  RecordingFileStamp stamp;
  stamp.size = static_cast<uint64_t>(info.st_size);
  stamp.writeTime = static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
                    static_cast<uint64_t>(info.st_mtim.tv_nsec);
  return stamp;
}

// pread may return fewer bytes than asked, so the loop continues from where it stopped. EINTR is
// retried.
bool readAt(int fd, uint64_t offset, size_t length, std::string& bytes) {
  bytes.assign(length, '\0');
  size_t done = 0;
  while (done < length) {
    ssize_t got = posixFileCalls.pread(fd, &bytes[done], length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return refused(got < 0 ? errno : 0);  // 0: the file shrank meanwhile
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
    // A write that makes no progress is counted as a full disk.
    if (put <= 0) return refused(put < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

RecordingRefusal lastRecordingRefusal() { return theLastRefusal; }

void setRecordingWaitAllowance(uint32_t milliseconds) {
  theWaitAllowanceNs = static_cast<uint64_t>(milliseconds) * 1000000u;
}

RecordingFileProbe probeRecordingFile(const std::string& path, RecordingFileStamp& stamp) {
  struct stat info;
  // A missing file is not a failure, and no refusal is noted for it.
  if (posixFileCalls.stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return RecordingFileProbe::Missing;
    refused(errno);
    return RecordingFileProbe::Failed;
  }
  if (posixFileCalls.access(path.c_str(), W_OK) != 0) {
    refused(errno);
    return RecordingFileProbe::Failed;
  }
  stamp = stampOf(info);
  return RecordingFileProbe::Present;
}

bool readRecordingFilePart(const std::string& path, uint64_t offset, size_t length, std::string& bytes,
                           RecordingFileStamp& stamp) {
  // The stamp first: a change made while reading shows at the next probe.
  struct stat info;
  if (posixFileCalls.stat(path.c_str(), &info) != 0) return refused(errno);
  // The file is known to exist here, since stat just succeeded, so access denied is waited out
  // too.
  int fd = openWaiting(path, O_RDONLY, true);
  if (fd < 0) return false;
  struct stat opened;
  bool ok = posixFileCalls.fstat(fd, &opened) == 0;
  if (!ok) refused(errno);
  if (ok) {
    // For a 100-byte file, offset 80 with length 50 reads 20 bytes. Offset 120 reads none and
    // succeeds with empty bytes.
    const uint64_t fileSize = static_cast<uint64_t>(opened.st_size);
    const uint64_t available = offset < fileSize ? fileSize - offset : 0;
    const uint64_t wanted = available < length ? available : length;
    // A whole file larger than this process can hold is refused, not cut short.
    ok = wanted < SIZE_MAX && readAt(fd, offset, static_cast<size_t>(wanted), bytes);
  }
  posixFileCalls.close(fd);
  if (ok) stamp = stampOf(info);
  return ok;
}

bool readRecordingFile(const std::string& path, std::string& bytes, RecordingFileStamp& stamp) {
  // SIZE_MAX as the length means everything up to the end of the file.
  return readRecordingFilePart(path, 0, SIZE_MAX, bytes, stamp);
}

RecordingAppend appendToRecordingFile(const std::string& path, uint64_t expectedSize, const std::string& bytes,
                                      RecordingFileStamp& stamp) {
  // Opened without O_APPEND: the size is checked on this descriptor, and writeAt then writes at
  // exactly expectedSize.
  int fd = openWaiting(path, O_RDWR, true);
  if (fd < 0) return RecordingAppend::Failed;
  struct stat info;
  if (posixFileCalls.fstat(fd, &info) != 0) {
    refused(errno);
    posixFileCalls.close(fd);
    return RecordingAppend::Failed;
  }
  if (static_cast<uint64_t>(info.st_size) != expectedSize) {
    posixFileCalls.close(fd);
    // A changed size notes no refusal; lastRecordingRefusal keeps its earlier value.
    return RecordingAppend::FileChanged;
  }
  bool ok = writeAt(fd, expectedSize, bytes);
  if (!ok && posixFileCalls.ftruncate(fd, static_cast<off_t>(expectedSize)) != 0) {
    // Nothing more can be done; the caller reads the file afresh next time.
  }
  posixFileCalls.close(fd);
  // The stamp is taken after close, so it shows the file as the next probe will see it.
  if (ok) ok = posixFileCalls.stat(path.c_str(), &info) == 0 || refused(errno);
  if (ok) stamp = stampOf(info);
  return ok ? RecordingAppend::Appended : RecordingAppend::Failed;
}

bool replaceRecordingFile(const std::string& path, const std::string& bytes, RecordingFileStamp& stamp) {
  const std::string newPath = path + ".new";
  // The file being created counts as not existing, so access denied on it fails at once.
  int fd = openWaiting(newPath, O_WRONLY | O_CREAT | O_TRUNC, false);
  if (fd < 0) return false;
  bool ok = writeAt(fd, 0, bytes) && (posixFileCalls.fsync(fd) == 0 || refused(errno));
  // close runs even after a failed write or fsync; its own failure also makes the replace fail.
  ok = (posixFileCalls.close(fd) == 0 || refused(errno)) && ok;
  while (ok && posixFileCalls.rename(newPath.c_str(), path.c_str()) != 0) ok = waitOutRefusal(errno, true);
  if (!ok) {
    posixFileCalls.unlink(newPath.c_str());
    return false;
  }
  struct stat info;
  // At this point the rename has already happened, so a false result here leaves the new content
  // in place.
  if (posixFileCalls.stat(path.c_str(), &info) != 0) return refused(errno);
  stamp = stampOf(info);
  return true;
}
