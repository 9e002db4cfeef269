/*
 * Wraps the POSIX call table so each file call is counted by the shared plan and, when chosen,
 * fails with the errno matching the planned FaultError. armFileFaults first restores the system's
 * calls and copies them into theSystemCalls, which the wrappers forward to; disarmFileFaults puts
 * them back and stops the plan. The clock and pauses are replaced by simulated ones and are not
 * counted.
 */
#include <errno.h>

#include "fakes/file_fault_plan.h"
#include "fakes/file_faults.h"
#include "fakes/simulated_clock_posix.h"
#include "platform/file_calls_posix.h"

namespace {

PosixFileCalls theSystemCalls;

int systemError() {
  switch (fileFaultError()) {
    case FaultError::InUse: return EBUSY;
    case FaultError::Denied: return EACCES;
    case FaultError::DiskFull: return ENOSPC;
    case FaultError::Missing: return ENOENT;
    default: return EIO;
  }
}

// Counts one call; true when it is to fail, with the error already set.
bool failThisCall(const char* name) {
  if (!countFileCall(name)) return false;
  errno = systemError();
  return true;
}

// The real close runs even when the call is failed, so the descriptor is still released; errno is
// set again afterwards because the real close may have changed it.
int closeAndFail(int descriptor) {
  bool fail = failThisCall("close");
  int result = theSystemCalls.close(descriptor);
  if (!fail) return result;
  errno = systemError();
  return -1;
}

}  // namespace

void armFileFaults(int callNumber, FaultMode mode, FaultError error) {
  // Restoring before copying keeps theSystemCalls the real calls even when armed twice in a row,
  // so a wrapper never forwards to another wrapper.
  restorePosixFileCalls();
  theSystemCalls = posixFileCalls;
  startFileFaultPlan(callNumber, mode, error);
  PosixFileCalls& calls = posixFileCalls;
  calls.open = [](const char* path, int flags, mode_t mode) {
    return failThisCall("open") ? -1 : theSystemCalls.open(path, flags, mode);
  };
  calls.close = closeAndFail;
  calls.pread = [](int fd, void* buffer, size_t size, off_t offset) -> ssize_t {
    // With short reads on, a read of 5 bytes asks for 3, while a read of 1 byte stays 1.
    return failThisCall("pread") ? -1 : theSystemCalls.pread(fd, buffer, shortFileReads() && size > 1 ? (size + 1) / 2 : size, offset);
  };
  calls.pwrite = [](int fd, const void* data, size_t size, off_t offset) -> ssize_t {
    if (!failThisCall("pwrite")) return theSystemCalls.pwrite(fd, data, size, offset);
    // errno is saved because the real half write may change it; a failed write of 10 bytes leaves
    // 5 written and still returns -1.
    const int error = errno;
    theSystemCalls.pwrite(fd, data, size / 2, offset);
    errno = error;
    return -1;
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
    // Only F_OFD_SETLK calls are named as lock or unlock, so a test can pick out just the locking
    // steps.
    const bool setLock = command == F_OFD_SETLK;
    const char* name = !setLock ? "fcntl" : region->l_type == F_UNLCK ? "fcntl unlock" : "fcntl lock";
    return failThisCall(name) ? -1 : theSystemCalls.fcntl(fd, command, region);
  };
  simulatePosixClock();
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
