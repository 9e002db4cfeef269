// One fuzz input run through transcript's reader of recordings: any bytes are
// read, merged and written out in every format without a crash or a hang, and
// a NUL tail changes nothing but its own warning. Shared by the libFuzzer
// target and by the replay of its seed corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "transcript/transcript.h"

inline void exerciseTranscriptReader(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Recording recording;
  const RecordingProblem problem = readRecording(bytes, recording);

  Recording withTail;
  bool same = readRecording(bytes + std::string(3, '\0'), withTail) == problem;
  if (same && problem == RecordingProblem::None) {
    same = withTail.nulTailCut && withTail.damagedText == recording.damagedText &&
           withTail.lines.size() == recording.lines.size();
    for (size_t k = 0; same && k < recording.lines.size(); ++k) {
      const RecordedLine& a = recording.lines[k];
      const RecordedLine& b = withTail.lines[k];
      same = a.section == b.section && a.speaker == b.speaker && a.text == b.text;
    }
  }
  if (!same) {
    std::fprintf(stderr, "transcript fuzz: a NUL tail changed how the file reads\n");
    std::abort();
  }
  if (problem != RecordingProblem::None) return;

  for (LineOrder order : {LineOrder::Recorded, LineOrder::Number}) {
    const std::vector<ScriptLine> lines = mergeRecordings({recording, recording}, order, order == LineOrder::Number);
    for (TranscriptFormat format : {TranscriptFormat::Text, TranscriptFormat::Csv, TranscriptFormat::Json,
                                    TranscriptFormat::Markdown, TranscriptFormat::Po}) {
      withCrLf(formatScript(lines, format, false));
    }
  }
}
