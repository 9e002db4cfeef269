// What the POSIX and the Windows fault wrappers share: which call fails, and
// the count of calls made and failed (file_faults.h). Each wrapper sets its
// system's error itself.
#pragma once

#include <string>
#include <vector>

#include "fakes/file_faults.h"

// Starts counting from 1 afresh with call `callNumber` failing as `mode` says.
void startFileFaultPlan(int callNumber, FaultMode mode, FaultError error);

// The error the failing calls report, and whether reads are cut short.
FaultError fileFaultError();
bool shortFileReads();

// Counts one call by `name`; true when it is to fail.
bool countFileCall(const char* name);

// Stops failing calls; the counts stay readable.
void endFileFaultPlan();
