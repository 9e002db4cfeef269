// libFuzzer target over transcript's reader of recordings (built by scripts/fuzz).
#include "transcript_fuzz_steps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  exerciseTranscriptReader(data, size);
  return 0;
}
