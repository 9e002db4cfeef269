// libFuzzer target over the recording writer (built by scripts/fuzz).
#include "recording_fuzz_steps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  exerciseRecordingWriter(data, size);
  return 0;
}
