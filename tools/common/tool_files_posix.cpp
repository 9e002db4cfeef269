// The native build: arguments and file names are the file system's bytes.
#include <cerrno>
#include <cstdio>
#include <fstream>

#include "common/tool_files.h"

std::vector<std::string> toolArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

ToolFileRead readToolFile(const std::string& path, std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return errno == ENOENT || errno == ENOTDIR ? ToolFileRead::Missing : ToolFileRead::Failed;
  bytes.clear();
  char buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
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
