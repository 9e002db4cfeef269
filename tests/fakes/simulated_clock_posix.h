// The file layers' clock and pause, simulated natively: a pause moves the
// clock on at once and is counted, so that a wait of the layers' retries
// takes no time and a test can see how long it would have been.
#pragma once

#include <cstdint>

struct SimulatedClock {
  uint64_t nanoseconds = 0;
  int pauses = 0;
};

// The clock the replaced calls keep.
SimulatedClock& simulatedClock();

// Puts the simulated clock_gettime and nanosleep into posixFileCalls and
// sets the clock back to 0.
void simulatePosixClock();
