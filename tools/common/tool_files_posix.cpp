// The native build: arguments and file names are the file system's bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "common/tool_files.h"

// Skips argv[0], the program's name, and keeps every other argument's bytes unchanged; an argc of
// 1 gives an empty list.
std::vector<std::string> toolArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

ToolFileRead readToolFile(const std::string& path, std::string& bytes) {
  FileStamp stamp;
  // Reads the whole file from offset 0; the stamp is filled but then thrown away.
  return readToolFileFrom(path, 0, bytes, stamp);
}

ToolFileRead readToolFileFrom(const std::string& path, uint64_t offset, std::string& bytes, FileStamp& stamp) {
  bytes.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file, or a path that runs through something that is not a folder, counts as Missing;
  // any other open error, such as no permission, is Failed.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ToolFileRead::Missing : ToolFileRead::Failed;
  struct stat status;
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    close(fd);
    return ToolFileRead::Failed;
  }
  stamp.volume = static_cast<uint64_t>(status.st_dev);
  stamp.index = static_cast<uint64_t>(status.st_ino);
  // The modification time in nanoseconds since the epoch.
  stamp.modified = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  // Straight into the text, sized by the file's length; a file that grows
  // meanwhile is read on to its end.
  bytes.resize(size > offset ? static_cast<size_t>(size - offset) + 1 : 65536);
  size_t filled = 0;
  ToolFileRead result = ToolFileRead::Read;
  for (;;) {
    const ssize_t got = pread(fd, &bytes[filled], bytes.size() - filled, static_cast<off_t>(offset + filled));
    // A signal interrupted the call before it read anything, so the same read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result = ToolFileRead::Failed;
      break;
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
    // The extra byte reserved above lets a file that has not grown end on a zero-length read
    // instead of a doubling: size 100 and offset 40 give 61 bytes, 60 are read, and the next pread
    // returns 0.
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
  }
  bytes.resize(filled);
  // The larger of the size at open and the end actually reached: 130 if a 100-byte file grew to
  // 130 during the read.
  stamp.size = std::max(size, offset + filled);
  close(fd);
  return result;
}

bool writeToolFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checked after close, because close flushes and a failed flush sets the fail bit.
  return !out.fail();
}

// A failure, such as a file that is already gone, is ignored.
void removeToolFile(const std::string& path) { std::remove(path.c_str()); }

// Names are already the file system's bytes, so they are shown unchanged.
std::string pathForDisplay(const std::string& path) { return path; }
