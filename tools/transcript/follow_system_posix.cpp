// The follow's system seam natively: inotify on the folder, a self-pipe that
// a signal handler can write to, rename(2) for the atomic replacement.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "transcript/follow_system.h"

namespace {

volatile sig_atomic_t stopRequested = 0;
int stopPipe[2] = {-1, -1};  // written once by requestFollowStop, so poll() wakes

void onStopSignal(int) { requestFollowStop(); }

}  // namespace

bool startFolderWatch(const std::string& folder, FolderWatch& watch) {
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return false;
  const uint32_t events = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM |
                          IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
  if (inotify_add_watch(fd, folder.c_str(), events) < 0) {
    close(fd);
    return false;
  }
  watch.handle = fd;
  return true;
}

FolderWake waitForFolderChange(FolderWatch& watch, int timeoutMs) {
  if (stopRequested) return FolderWake::Stopped;
  pollfd waits[2] = {{static_cast<int>(watch.handle), POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
  const int ready = poll(waits, stopPipe[0] >= 0 ? 2 : 1, timeoutMs);
  if (stopRequested) return FolderWake::Stopped;
  if (ready < 0) return errno == EINTR ? FolderWake::TimedOut : FolderWake::Failed;
  if (ready == 0) return FolderWake::TimedOut;
  // The events themselves do not matter, only that there were some: drain them.
  alignas(inotify_event) char buffer[4096];
  while (read(static_cast<int>(watch.handle), buffer, sizeof buffer) > 0) {
  }
  return FolderWake::Changed;
}

void endFolderWatch(FolderWatch& watch) {
  if (watch.handle >= 0) close(static_cast<int>(watch.handle));
  watch.handle = -1;
}

void installFollowStopHandler() {
  if (stopPipe[0] < 0 && pipe2(stopPipe, O_NONBLOCK | O_CLOEXEC) != 0) stopPipe[0] = stopPipe[1] = -1;
  // A follow started again in the same process (the tests) starts unstopped.
  char drained[16];
  while (stopPipe[0] >= 0 && read(stopPipe[0], drained, sizeof drained) > 0) {
  }
  stopRequested = 0;
  struct sigaction action = {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a closed reader ends the follow through a failed write instead
}

void requestFollowStop() {
  stopRequested = 1;
  if (stopPipe[1] >= 0) {
    const char wake = 1;
    ssize_t ignored = write(stopPipe[1], &wake, 1);
    (void)ignored;
  }
}

bool followStopRequested() { return stopRequested != 0; }

void followStopped() {}

bool putOnClipboard(const std::string&) { return false; }

bool replaceSmallFile(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

int64_t followClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
