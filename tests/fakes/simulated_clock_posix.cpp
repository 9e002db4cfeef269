/*
 * Replaces clock_gettime and nanosleep in posixFileCalls with ones over a shared counter, so a
 * pause advances the clock by its length at once and is counted.
 */
#include "fakes/simulated_clock_posix.h"

#include "platform/file_calls_posix.h"

SimulatedClock& simulatedClock() {
  static SimulatedClock clock;
  return clock;
}

void simulatePosixClock() {
  simulatedClock() = SimulatedClock();
  posixFileCalls.clock_gettime = [](clockid_t, struct timespec* now) {
    const uint64_t ns = simulatedClock().nanoseconds;
    now->tv_sec = static_cast<time_t>(ns / 1000000000u);
    now->tv_nsec = static_cast<long>(ns % 1000000000u);
    return 0;
  };
  posixFileCalls.nanosleep = [](const struct timespec* pause, struct timespec*) {
    SimulatedClock& clock = simulatedClock();
    ++clock.pauses;
    // A pause of 1 s and 500000000 ns moves the clock 1500000000 ns on.
    clock.nanoseconds += static_cast<uint64_t>(pause->tv_sec) * 1000000000u + static_cast<uint64_t>(pause->tv_nsec);
    return 0;
  };
}
