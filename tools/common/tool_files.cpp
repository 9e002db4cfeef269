/*
 * Repeats a file read while it reports the file in use, pausing between tries, until about two
 * seconds have passed since the first try.
 */
#include <chrono>
#include <thread>

#include "common/tool_files.h"

ToolFileRead readToolFileWaiting(const std::string& path, std::string& bytes, ToolFileReader read) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point firstTry = Clock::now();
  for (int tries = 1;; ++tries) {
    ToolFileRead result = read(path, bytes);
    if (result != ToolFileRead::InUse || Clock::now() - firstTry > std::chrono::seconds(2)) return result;
    // The pause cycles through 21 to 39 ms, then 20 ms: try 1 waits 21, try 19 waits 39, try 20
    // waits 20.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + tries % 20));
  }
}
