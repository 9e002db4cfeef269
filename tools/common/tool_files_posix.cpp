// The native build: arguments and file names are the file system's bytes.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "common/tool_files.h"

std::vector<std::string> toolArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

ToolFileRead readToolFile(const std::string& path, std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return errno == ENOENT || errno == ENOTDIR ? ToolFileRead::Missing : ToolFileRead::Failed;
  }
  // Straight into the text, sized by the file's length; a file that grows
  // meanwhile is read on to its end.
  struct stat status;
  const bool sized = fstat(fileno(file), &status) == 0 && status.st_size > 0;
  bytes.resize(sized ? static_cast<size_t>(status.st_size) + 1 : 65536);
  size_t filled = 0, got = 0;
  while ((got = std::fread(&bytes[filled], 1, bytes.size() - filled, file)) > 0) {
    filled += got;
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
  }
  bytes.resize(filled);
  bool failed = std::ferror(file) != 0;  // a folder fails here
  std::fclose(file);
  return failed ? ToolFileRead::Failed : ToolFileRead::Read;
}

bool writeToolFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

void removeToolFile(const std::string& path) { std::remove(path.c_str()); }

std::string pathForDisplay(const std::string& path) { return path; }
