// Fault injection under the file layers: counts the system calls that the
// recording file's layer and the lookup tables' layer make through their call
// table (platform/file_calls_*.h), and makes a chosen one fail the way the
// system fails (an I/O error). Natively the POSIX table is wrapped, under Wine
// the Windows one, so the same test runs over both.
//
// A failed close still closes (the system releases a descriptor or handle even
// when it reports an error); a failed write has written half its bytes; every
// other failed call does nothing. The clock and the pauses of the layers'
// retries are never failed, and while armed they are simulated: a pause moves
// the clock on at once, so that an evening of refusals waited out takes no time.
#pragma once

#include <string>
#include <vector>

enum class FaultMode {
  Once,        // only call N fails
  FromThenOn,  // call N and every later one fail
};

// The system's error a failed call reports, one for each reason the layers
// tell apart. A failed write has written the first half of its bytes.
enum class FaultError {
  Io,        // any other failure
  InUse,     // another program has the file (a sharing violation)
  Denied,    // access denied
  DiskFull,
  Missing,   // no such file
};

// Counts calls from 1 and fails call `callNumber` (0: none) as `mode` says,
// with `error`.
void armFileFaults(int callNumber, FaultMode mode, FaultError error = FaultError::Io);

// While armed, every read of a layer that must take short reads (the
// recording file's) returns at most half of what it asked for, as the system
// may.
void armShortFileReads(bool on);

// Calls made since armFileFaults, and how many of them were failed.
int fileCallsMade();
int fileCallsFailed();

// The calls failed since armFileFaults, by name ("pwrite", "fcntl lock",
// "fcntl unlock", "LockFile", "UnlockFile"...), and the first of them ("" when none).
std::vector<std::string> failedFileCalls();
std::string firstFailedFileCall();

// Every call made since armFileFaults, in order, and whether it was failed.
struct FileCall {
  std::string name;
  bool failed;
};
std::vector<FileCall> fileCallLog();

// Puts the system's own calls back.
void disarmFileFaults();
