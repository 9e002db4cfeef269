/*
 * Keeps one process-wide plan of which numbered file call fails, counting calls from 1 and logging
 * each one by name with whether it failed. startFileFaultPlan resets the plan, countFileCall
 * decides each call, and endFileFaultPlan stops failures while leaving the counts and logs
 * readable until the next start.
 */
#include "fakes/file_fault_plan.h"

namespace {

struct FaultPlan {
  int failAt = 0;  // 0: no call fails
  FaultMode mode = FaultMode::Once;
  FaultError error = FaultError::Io;
  int calls = 0;
  int failed = 0;
  std::vector<std::string> failedCalls;
  std::vector<FileCall> log;
};
FaultPlan thePlan;
bool theShortReads = false;

}  // namespace

void startFileFaultPlan(int callNumber, FaultMode mode, FaultError error) {
  thePlan = FaultPlan();
  thePlan.failAt = callNumber;
  thePlan.mode = mode;
  thePlan.error = error;
}

FaultError fileFaultError() { return thePlan.error; }
bool shortFileReads() { return theShortReads; }
void armShortFileReads(bool on) { theShortReads = on; }

bool countFileCall(const char* name) {
  int number = ++thePlan.calls;
  // With failAt 3 in Once mode only call 3 fails; in FromThenOn mode calls 3, 4, 5 and on all
  // fail; failAt 0 fails nothing.
  bool fail = thePlan.failAt > 0 &&
              (number == thePlan.failAt || (thePlan.mode == FaultMode::FromThenOn && number > thePlan.failAt));
  thePlan.log.push_back({name, fail});
  if (!fail) return false;
  ++thePlan.failed;
  thePlan.failedCalls.push_back(name);
  return true;
}

void endFileFaultPlan() { thePlan.failAt = 0; }

int fileCallsMade() { return thePlan.calls; }
int fileCallsFailed() { return thePlan.failed; }
std::string firstFailedFileCall() { return thePlan.failedCalls.empty() ? "" : thePlan.failedCalls.front(); }
std::vector<std::string> failedFileCalls() { return thePlan.failedCalls; }
std::vector<FileCall> fileCallLog() { return thePlan.log; }
