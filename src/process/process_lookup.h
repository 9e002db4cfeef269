// Finding the game among the running processes by its executable's name.
#pragma once

#include <cstdint>
#include <string>

constexpr char kGameExeName[] = "Pal5.exe";

// Process id of the first process (in snapshot order) whose executable name
// equals exeName without regard to ASCII case; 0 when there is none.
int32_t findProcessId(const std::string& exeName);

// Full path of the first matching process's executable; empty when there is
// none or its path cannot be had. Where the process's module list is refused
// (it runs as administrator), its image name gives the path.
std::string findExecutablePath(const std::string& exeName, bool exactCase = false);

// The path of process `pid`'s executable from its image name alone (the way
// round a refused module list); empty when it cannot be had. Windows only.
std::string imageNamePathOf(int32_t pid);

// Whether the system refuses to let the tool read process `pid` because it runs
// with higher rights (a game set to run as administrator while the tool is
// not): opening it for reading is refused as access denied.
bool processReadRefused(int32_t pid);

// Low 32 bits of the file's size as its directory entry gives it; -1 when there
// is no such file (an empty path included).
int32_t executableFileSize(const std::string& path);
