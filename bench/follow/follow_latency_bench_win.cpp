// The time from Tallowick's write of a line to `transcript --follow`'s output
// of it: lines written with the recording writer Tallowick uses ("s", then
// "c", as a capture tick writes them), one every 100 ms, while transcript
// follows the file with its output on a pipe. The clock starts when the write
// of "c" returns and stops when the line comes out of the pipe. Prints the
// median and the worst of the lines, and their ratio to the 50 ms between
// Tallowick's capture ticks (the time a line takes to be seen at all).
//
// follow_latency_bench TRANSCRIPT.exe FOLDER [LINES]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "recording/recording_writer.h"

namespace {

double nowMs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

// Reads the pipe until a whole line is there; false after 5 s without one.
bool readLine(HANDLE pipe, std::string& pending, std::string& line) {
  const double start = nowMs();
  for (;;) {
    const size_t end = pending.find('\n');
    if (end != std::string::npos) {
      line = pending.substr(0, end);
      pending.erase(0, end + 1);
      return true;
    }
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available > 0) {
      std::string chunk(available, '\0');
      DWORD got = 0;
      if (!ReadFile(pipe, &chunk[0], available, &got, nullptr)) return false;
      pending.append(chunk, 0, got);
      continue;
    }
    if (nowMs() - start > 5000) return false;
    Sleep(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: follow_latency_bench TRANSCRIPT.exe FOLDER [LINES]\n");
    return 2;
  }
  const int lines = argc > 3 ? std::atoi(argv[3]) : 100;
  const std::string recording = std::string(argv[2]) + "\\latency.ini";
  DeleteFileA(recording.c_str());
  RecordingWriter writer;
  writeRecordingValue(writer, recording, "50000", "s", "warm-up");
  writeRecordingValue(writer, recording, "50000", "c", "warm-up");

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 16);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION follow = {};
  std::string command = "\"" + std::string(argv[1]) + "\" --follow \"" + recording + "\"";
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &follow)) {
    std::fprintf(stderr, "transcript did not start\n");
    return 1;
  }
  CloseHandle(writeEnd);

  // Until a first line comes through, the follow may not be watching yet.
  std::string pending, line;
  bool ready = false;
  for (int attempt = 0; attempt < 50 && !ready; ++attempt) {
    const std::string section = std::to_string(40000 + attempt);
    writeRecordingValue(writer, recording, section, "s", "");
    writeRecordingValue(writer, recording, section, "c", "ready");
    ready = readLine(readEnd, pending, line) && line == "ready";
  }
  std::vector<double> latencies;
  for (int i = 0; ready && i < lines; ++i) {
    Sleep(100);
    const std::string section = std::to_string(50001 + i);
    const std::string text = "line " + std::to_string(i);
    writeRecordingValue(writer, recording, section, "s", "");
    writeRecordingValue(writer, recording, section, "c", text);
    const double written = nowMs();
    if (!readLine(readEnd, pending, line) || line != text) {
      std::fprintf(stderr, "line %d did not come out (got \"%s\")\n", i, line.c_str());
      break;
    }
    latencies.push_back(nowMs() - written);
    if (latencies.back() > 50) std::fprintf(stderr, "line %d: %.1f ms\n", i, latencies.back());
  }
  TerminateProcess(follow.hProcess, 0);  // its own handle
  WaitForSingleObject(follow.hProcess, 5000);
  CloseHandle(follow.hProcess);
  CloseHandle(follow.hThread);
  if (latencies.size() != static_cast<size_t>(lines)) return 1;
  std::sort(latencies.begin(), latencies.end());
  const double median = latencies[latencies.size() / 2], worst = latencies.back();
  std::printf("write to output, %d lines: median %.1f ms, worst %.1f ms (ratio to the 50 ms capture tick: "
              "%.2f, %.2f)\n",
              lines, median, worst, median / 50, worst / 50);
  return 0;
}
