// The command-line tools' arguments and files. Inside a tool a path is the
// bytes the tables' own code uses: GBK on Windows whatever the system's code
// page (as the tool itself), the file system's bytes in the native build.
// Messages show paths as UTF-8, like the rest of the tools' output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::vector<std::string> toolArguments(int argc, char** argv);  // without the program

enum class ToolFileRead {
  Read,
  Missing,  // no such file or folder
  InUse,    // another program holds a lock on it, or keeps it to itself (Windows)
  Failed,   // anything else: a folder, access denied, a read error
};

// The whole file. Opened with reading, writing and deleting shared, so a file
// that Tallowick or an editor keeps open can still be read.
ToolFileRead readToolFile(const std::string& path, std::string& bytes);

// What tells one state of a file from another without reading it.
struct FileStamp {
  uint64_t volume = 0;  // with `index`, the file itself: a file renamed over it has another
  uint64_t index = 0;
  uint64_t size = 0;     // after the read: where the bytes read end
  int64_t modified = 0;  // the last write, in the system's own units
};

inline bool sameFile(const FileStamp& a, const FileStamp& b) {
  return a.volume == b.volume && a.index == b.index;
}

// Bytes `offset` to the end of the file (none when it is shorter) and its
// stamp, opened as readToolFile opens it and only for this call, so no write
// or rename of another program's waits for it.
ToolFileRead readToolFileFrom(const std::string& path, uint64_t offset, std::string& bytes, FileStamp& stamp);

// readToolFile, tried again while the file is in use: Tallowick locks a byte
// of a lookup table while it searches it, and Windows refuses reads over a
// locked byte. Pauses 20 to 39 ms between tries, for up to 2 seconds, as the
// tool's own table reads wait. `read` is the read to repeat (tests script one).
using ToolFileReader = ToolFileRead (*)(const std::string& path, std::string& bytes);
ToolFileRead readToolFileWaiting(const std::string& path, std::string& bytes,
                                 ToolFileReader read = readToolFile);
bool writeToolFile(const std::string& path, const std::string& bytes);
void removeToolFile(const std::string& path);
std::string pathForDisplay(const std::string& path);
