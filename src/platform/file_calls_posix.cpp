/*
 * Holds the POSIX call table that the file layers use; posixFileCalls starts as the system's own
 * set.
 */
#include "platform/file_calls_posix.h"

#include <stdio.h>

static int systemOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
static int systemFcntl(int descriptor, int command, struct flock* region) {
  return ::fcntl(descriptor, command, region);
}

// Entries are assigned by position, so their order must follow the members of PosixFileCalls
// exactly.
static const PosixFileCalls kSystemFileCalls = {
    systemOpen, ::close,  ::pread,  ::pwrite,   ::fstat,    ::stat,         ::access,   ::ftruncate,
    ::fsync,    ::rename, ::unlink, systemFcntl, ::realpath, ::getcwd, ::clock_gettime, ::nanosleep,
};

PosixFileCalls posixFileCalls = kSystemFileCalls;

void restorePosixFileCalls() { posixFileCalls = kSystemFileCalls; }
