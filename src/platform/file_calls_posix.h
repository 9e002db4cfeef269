// The native build's twin of file_calls_win.h: every system call of the
// recording-file layer and of the lookup-table file layer goes through this
// one table, so that a test can replace an entry with one that fails (a -1
// result and errno) and see what the layer above makes of it.
// restorePosixFileCalls puts the system's functions back.
//
// open and fcntl take variable arguments in C; here they take the one extra
// argument the layers pass, so that a replacement is an ordinary function.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

struct PosixFileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int descriptor);
  ssize_t (*pread)(int descriptor, void* buffer, size_t size, off_t offset);
  ssize_t (*pwrite)(int descriptor, const void* data, size_t size, off_t offset);
  int (*fstat)(int descriptor, struct stat* status);
  int (*stat)(const char* path, struct stat* status);
  int (*access)(const char* path, int mode);
  int (*ftruncate)(int descriptor, off_t length);
  int (*fsync)(int descriptor);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*fcntl)(int descriptor, int command, struct flock* region);
  char* (*realpath)(const char* path, char* resolved);
  char* (*getcwd)(char* buffer, size_t size);
  int (*clock_gettime)(clockid_t clock, struct timespec* now);  // the table lock retry's clock
  int (*nanosleep)(const struct timespec* pause, struct timespec* left);
};

extern PosixFileCalls posixFileCalls;

void restorePosixFileCalls();
