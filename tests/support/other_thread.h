// Runs `work` on a second thread and waits for it to end: a Windows thread in
// the Windows builds (their win32 thread model has no std::thread), a
// std::thread natively.
#pragma once

#include <functional>

#ifdef _WIN32
#include <windows.h>

namespace other_thread_detail {
inline DWORD WINAPI run(LPVOID work) {
  (*static_cast<const std::function<void()>*>(work))();
  return 0;
}
}  // namespace other_thread_detail

// False when no thread could be started.
inline bool runOnOtherThread(const std::function<void()>& work) {
  HANDLE thread = CreateThread(nullptr, 0, other_thread_detail::run, const_cast<std::function<void()>*>(&work), 0,
                               nullptr);
  if (thread == nullptr) return false;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return true;
}
#else
#include <thread>

inline bool runOnOtherThread(const std::function<void()>& work) {
  std::thread thread(work);
  thread.join();
  return true;
}
#endif
