// Fault injection under the file layers: counts the system calls that the
// recording file's layer and the lookup tables' layer make through their call
// table (platform/file_calls_*.h), and makes a chosen one fail the way the
// system fails (an I/O error). Natively the POSIX table is wrapped, under Wine
// the Windows one, so the same test runs over both.
//
// A failed close still closes (the system releases a descriptor or handle even
// when it reports an error); every other failed call does nothing. The clock
// and the pause of the table lock retry are never failed.
#pragma once

#include <string>
#include <vector>

enum class FaultMode {
  Once,        // only call N fails
  FromThenOn,  // call N and every later one fail
};

// Counts calls from 1 and fails call `callNumber` (0: none) as `mode` says.
void armFileFaults(int callNumber, FaultMode mode);

// Calls made since armFileFaults, and how many of them were failed.
int fileCallsMade();
int fileCallsFailed();

// The calls failed since armFileFaults, by name ("pwrite", "fcntl unlock",
// "UnlockFile"...), and the first of them ("" when none).
std::vector<std::string> failedFileCalls();
std::string firstFailedFileCall();

// Puts the system's own calls back.
void disarmFileFaults();
