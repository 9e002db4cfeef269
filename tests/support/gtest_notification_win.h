// Forced into GoogleTest and the Windows tests (see CMakeLists.txt). The
// Windows builds use the win32 thread model, so that no POSIX-threads runtime
// ends up in the programs; GoogleTest's Windows port uses Windows locks and
// threads throughout, except for one helper of its own tests, Notification,
// built on std::mutex and std::condition_variable, which that model lacks.
// This one waits on an atomic flag instead.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace testing {
namespace internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { notified_.store(true); }
  void WaitForNotification() {
    while (!notified_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing

#define GTEST_HAS_NOTIFICATION_ 1
