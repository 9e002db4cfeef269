// Sleeps for the seconds given: the baseline of what a process costs while it
// waits for nothing.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  Sleep(argc > 1 ? static_cast<DWORD>(std::atoi(argv[1])) * 1000 : INFINITE);
  return 0;
}
