// Runs every file of a fuzz corpus through the same steps as its fuzzer,
// without libFuzzer: part of the ordinary tests, under the sanitizers.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "recording_fuzz_steps.h"
#include "table_fuzz_steps.h"
#include "transcript_fuzz_steps.h"

int main(int argc, char** argv) {
  void (*steps)(const uint8_t*, size_t) = nullptr;
  if (argc == 3 && std::strcmp(argv[1], "table") == 0) steps = exerciseTableFormat;
  if (argc == 3 && std::strcmp(argv[1], "recording") == 0) steps = exerciseRecordingWriter;
  if (argc == 3 && std::strcmp(argv[1], "transcript") == 0) steps = exerciseTranscriptReader;
  if (steps == nullptr) {
    std::fprintf(stderr, "usage: fuzz_replay table|recording|transcript CORPUS-DIRECTORY\n");
    return 2;
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(argv[2])) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    steps(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++files;
  }
  std::printf("replayed %d corpus files\n", files);
  return files > 0 ? 0 : 1;
}
