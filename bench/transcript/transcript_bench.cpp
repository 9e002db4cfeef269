// A long game's worth of recordings against its line table:
//   - a line table of 100,000 lines (numbers 50001 to 150000, texts in its
//     side file, as tabletool builds it),
//   - 50 recordings holding 100,000 sections between them: evenings that
//     overlap, lines recorded again, some withdrawn, a few the table lacks,
// and times, in one run:
//   - one plain read of all these files (the baseline),
//   - transcript merging the 50 recordings with coverage (--coverage),
//   - transcript listing the whole script as CSV (--table).
// Prints each figure (the median of several tries) and its ratio to the baseline.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/tool_files.h"
#include "tabletool/table_image.h"
#include "transcript/transcript_command.h"

#include "../median_time.h"

namespace {

constexpr int32_t kTableLines = 100000;
constexpr int32_t kFirstLine = 50001;
constexpr int kRecordings = 50;
constexpr int kSectionsEach = 2000;  // 100,000 in all

// A small fixed generator, so every run measures the same files.
struct Random {
  uint32_t state = 12345;
  uint32_t next(uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  }
};

// GBK text of `characters` common Chinese characters (GB2312 level 1).
std::string gbkText(Random& random, int characters) {
  std::string text;
  for (int i = 0; i < characters; ++i) {
    text += static_cast<char>(0xB0 + random.next(0x28));
    text += static_cast<char>(0xA1 + random.next(0x5E));
  }
  return text;
}

}  // namespace

int main() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tallowick-transcript-bench";
  std::filesystem::create_directories(dir);
  const std::string tablePath = (dir / "lines.dat").string();
  Random random;

  TableImage image;
  image.recordSize = 12;
  image.recordCount = kTableLines;
  image.columns = {imageColumn("number", kTypeInt, 4), imageColumn("text", kTypeMemo, 8)};
  SideImage side;
  for (int32_t number = kFirstLine; number < kFirstLine + kTableLines; ++number) {
    int32_t first = appendChain(side, gbkText(random, 8 + static_cast<int>(random.next(30))));
    image.records += recordWith(12, 8, &first, 4, recordWith(12, 4, &number, 4));
  }
  std::vector<std::string> files = {tablePath, sideFilePathOf(tablePath)};
  bool written = writeToolFile(files[0], tableImageBytes(image));
  written = writeToolFile(files[1], sideImageBytes(side)) && written;

  // Each evening goes on about where the last one stopped, going back over
  // part of it; now and then a line is withdrawn, or is one the table lacks.
  std::vector<std::string> speakers;
  for (int i = 0; i < 40; ++i) speakers.push_back(gbkText(random, 2 + static_cast<int>(random.next(3))));
  std::vector<std::string> args;
  for (int r = 0; r < kRecordings; ++r) {
    std::string recording;
    int32_t number = kFirstLine + r * (kTableLines / kRecordings) - static_cast<int32_t>(random.next(400));
    for (int s = 0; s < kSectionsEach; ++s) {
      number += 1 + static_cast<int32_t>(random.next(2));
      const uint32_t kind = random.next(100);
      const int32_t section = kind == 0 ? kFirstLine + kTableLines + static_cast<int32_t>(random.next(5000))
                                        : (number < kFirstLine ? kFirstLine : number);
      const bool withdrawn = kind == 1;
      recording += "[" + std::to_string(section) + "]\r\ns=" +
                   (withdrawn ? "" : speakers[random.next(40)]) + "\r\nc=" +
                   (withdrawn ? "" : gbkText(random, 8 + static_cast<int>(random.next(30)))) + "\r\n";
    }
    const std::string path = (dir / ("evening" + std::to_string(r + 1) + ".ini")).string();
    written = writeToolFile(path, recording) && written;
    files.push_back(path);
    args.push_back(path);
  }
  if (!written) {
    std::fprintf(stderr, "transcript_bench: cannot write the files in %s\n", dir.string().c_str());
    return 1;
  }

  int64_t totalBytes = 0;
  const int tries = 5;
  double plain = medianMs(tries, [&] {
    totalBytes = 0;
    for (const std::string& file : files) {
      std::string bytes;
      readToolFile(file, bytes);
      totalBytes += static_cast<int64_t>(bytes.size());
    }
  });

  std::vector<std::string> coverageArgs = args, scriptArgs = args;
  coverageArgs.insert(coverageArgs.end(), {"--table", tablePath, "--coverage"});
  scriptArgs.insert(scriptArgs.end(), {"--table", tablePath, "--format", "csv"});
  std::string out, err, coverageOut;
  int status = 0;
  double coverage = medianMs(tries, [&] {
    status |= runTranscript(coverageArgs, coverageOut, err);
  });
  double script = medianMs(tries, [&] { status |= runTranscript(scriptArgs, out, err); });
  if (status != 0) {
    std::fprintf(stderr, "transcript_bench: transcript failed:\n%s", err.c_str());
    return 1;
  }

  std::printf("line table of %d lines, %d recordings of %d sections each; %.1f MB in all\n", kTableLines,
              kRecordings, kSectionsEach, static_cast<double>(totalBytes) / (1 << 20));
  std::printf("%s", coverageOut.substr(0, coverageOut.find('\n') + 1).c_str());
  std::printf("%-40s %10.1f ms\n", "one plain read of all the files", plain);
  std::printf("%-40s %10.1f ms  %6.1f x the plain read\n", "merged with coverage (--coverage)", coverage,
              coverage / plain);
  std::printf("%-40s %10.1f ms  %6.1f x the plain read\n", "whole script as CSV (--table)", script,
              script / plain);
  std::filesystem::remove_all(dir);
  return 0;
}
