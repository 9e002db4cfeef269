// A lock and a thread for tests that run code on a second thread while they
// watch it: Windows locks and threads in the Windows builds (their win32
// thread model has no std::mutex or std::thread), the standard ones natively.
#pragma once

#include <functional>

#ifdef _WIN32
#include <windows.h>

// Usable with std::lock_guard.
class TestLock {
 public:
  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

// Runs `work` on a thread of its own from `start` until `join`.
class TestThread {
 public:
  bool start(std::function<void()> work) {
    work_ = std::move(work);
    thread_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
    return thread_ != nullptr;
  }
  void join() {
    if (thread_ == nullptr) return;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  ~TestThread() { join(); }

 private:
  static DWORD WINAPI run(LPVOID self) {
    static_cast<TestThread*>(self)->work_();
    return 0;
  }
  std::function<void()> work_;
  HANDLE thread_ = nullptr;
};
#else
#include <mutex>
#include <thread>

class TestLock {
 public:
  void lock() { lock_.lock(); }
  void unlock() { lock_.unlock(); }

 private:
  std::mutex lock_;
};

class TestThread {
 public:
  bool start(std::function<void()> work) {
    thread_ = std::thread(std::move(work));
    return true;
  }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  ~TestThread() { join(); }

 private:
  std::thread thread_;
};
#endif
