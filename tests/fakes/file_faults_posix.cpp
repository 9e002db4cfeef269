#include <errno.h>

#include "fakes/file_fault_plan.h"
#include "fakes/file_faults.h"
#include "platform/file_calls_posix.h"

namespace {

PosixFileCalls theSystemCalls;

// Counts one call; true when it is to fail, with the error already set.
bool failThisCall(const char* name) {
  if (!countFileCall(name)) return false;
  errno = EIO;
  return true;
}

int closeAndFail(int descriptor) {
  bool fail = failThisCall("close");
  int result = theSystemCalls.close(descriptor);
  if (!fail) return result;
  errno = EIO;
  return -1;
}

}  // namespace

void armFileFaults(int callNumber, FaultMode mode) {
  restorePosixFileCalls();
  theSystemCalls = posixFileCalls;
  startFileFaultPlan(callNumber, mode);
  PosixFileCalls& calls = posixFileCalls;
  calls.open = [](const char* path, int flags, mode_t mode) {
    return failThisCall("open") ? -1 : theSystemCalls.open(path, flags, mode);
  };
  calls.close = closeAndFail;
  calls.pread = [](int fd, void* buffer, size_t size, off_t offset) -> ssize_t {
    return failThisCall("pread") ? -1 : theSystemCalls.pread(fd, buffer, size, offset);
  };
  calls.pwrite = [](int fd, const void* data, size_t size, off_t offset) -> ssize_t {
    return failThisCall("pwrite") ? -1 : theSystemCalls.pwrite(fd, data, size, offset);
  };
  calls.fstat = [](int fd, struct stat* status) {
    return failThisCall("fstat") ? -1 : theSystemCalls.fstat(fd, status);
  };
  calls.stat = [](const char* path, struct stat* status) {
    return failThisCall("stat") ? -1 : theSystemCalls.stat(path, status);
  };
  calls.access = [](const char* path, int how) {
    return failThisCall("access") ? -1 : theSystemCalls.access(path, how);
  };
  calls.ftruncate = [](int fd, off_t length) {
    return failThisCall("ftruncate") ? -1 : theSystemCalls.ftruncate(fd, length);
  };
  calls.fsync = [](int fd) { return failThisCall("fsync") ? -1 : theSystemCalls.fsync(fd); };
  calls.rename = [](const char* from, const char* to) {
    return failThisCall("rename") ? -1 : theSystemCalls.rename(from, to);
  };
  calls.unlink = [](const char* path) { return failThisCall("unlink") ? -1 : theSystemCalls.unlink(path); };
  calls.fcntl = [](int fd, int command, struct flock* region) {
    const bool unlock = command == F_OFD_SETLK && region->l_type == F_UNLCK;
    return failThisCall(unlock ? "fcntl unlock" : "fcntl") ? -1 : theSystemCalls.fcntl(fd, command, region);
  };
  calls.realpath = [](const char* path, char* resolved) -> char* {
    return failThisCall("realpath") ? nullptr : theSystemCalls.realpath(path, resolved);
  };
  calls.getcwd = [](char* buffer, size_t size) -> char* {
    return failThisCall("getcwd") ? nullptr : theSystemCalls.getcwd(buffer, size);
  };
}

void disarmFileFaults() {
  restorePosixFileCalls();
  endFileFaultPlan();
}
