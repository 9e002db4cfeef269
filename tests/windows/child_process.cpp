/*
 * Starts, waits on and ends child processes for Windows tests, and provides path and GBK-named
 * file helpers for them. startChild turns the GBK command line into wide text, can redirect
 * standard output and error into inheritable files, and fills a ChildProcess with the process
 * handle and id. waitForChildExit and endChild both work through that handle. endChild resets it
 * to nullptr, so later calls return at once. Paths come from the build and source directory macros
 * with slashes turned into backslashes, and startStandInGame combines these helpers to start a
 * copied driver that idles in a scratch folder.
 */
#include "windows/child_process.h"

#include <vector>

#include "platform/gbk_wide_win.h"

// A file the child inherits as a standard handle (nullptr for none).
static HANDLE inheritableOutput(const std::string& path) {
  if (path.empty()) return nullptr;
  // bInheritHandle TRUE lets the child receive this handle, and CREATE_ALWAYS truncates any
  // earlier output file.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE file = CreateFileW(gbkToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Failure is turned into nullptr, so callers test a single value.
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

bool startChild(const std::string& commandLine, ChildProcess& child, const std::string& outputPath) {
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info;
  ZeroMemory(&info, sizeof info);
  HANDLE output = inheritableOutput(outputPath);
  // An empty path gives nullptr for both files; "out.txt" gives "out.txt.err" for standard error.
  HANDLE errors = inheritableOutput(outputPath.empty() ? outputPath : outputPath + ".err");
  if (output != nullptr && errors != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    // STARTF_USESTDHANDLES takes all three handles, so standard input is passed on from this
    // process.
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = errors;
  } else if (!outputPath.empty()) {
    // A path was given but a file could not be made, so the open one is closed and the start fails
    // instead of running without redirection.
    if (output != nullptr) CloseHandle(output);
    if (errors != nullptr) CloseHandle(errors);
    return false;
  }
  // GBK like every text of the tool, whatever the system's code page.
  std::wstring wide = gbkToWide(commandLine);
  // CreateProcessW may write into its command line, so it gets a writable, null-terminated copy
  // rather than wide.c_str().
  std::vector<wchar_t> line(wide.begin(), wide.end());
  line.push_back(L'\0');
  // Handles are inherited only when redirecting, that is, when output is non-null.
  const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, output != nullptr, 0, nullptr,
                                      nullptr, &startup, &info) != 0;
  if (output != nullptr) CloseHandle(output);  // the child holds its own copies
  if (errors != nullptr) CloseHandle(errors);
  if (!started) return false;
  // Only the process handle is kept, so the thread handle is released at once.
  CloseHandle(info.hThread);
  child.process = info.hProcess;
  child.processId = info.dwProcessId;
  return true;
}

bool waitForChildExit(ChildProcess& child, DWORD timeoutMs, DWORD* exitCode) {
  if (child.process == nullptr) return false;
  // A timeout or a failed wait returns false and leaves *exitCode untouched.
  if (WaitForSingleObject(child.process, timeoutMs) != WAIT_OBJECT_0) return false;
  if (exitCode != nullptr) GetExitCodeProcess(child.process, exitCode);
  return true;
}

void endChild(ChildProcess& child) {
  if (child.process == nullptr) return;
  // A zero-timeout wait tells whether the child still runs. If it does, it is terminated with code
  // 1 and given up to 10 seconds to end before its handle is closed.
  if (WaitForSingleObject(child.process, 0) == WAIT_TIMEOUT) {
    TerminateProcess(child.process, 1);
    WaitForSingleObject(child.process, 10000);
  }
  CloseHandle(child.process);
  child.process = nullptr;
  child.processId = 0;
}

static std::string windowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string builtProgram(const std::string& relativePath) {
  // For example, "tools/driver/driver.exe" becomes the build directory followed by
  // tools\driver\driver.exe, with backslashes throughout.
  return windowsPath(std::string(TALLOWICK_BUILD_DIR) + "/" + relativePath);
}

std::string sourceFile(const std::string& relativePath) {
  return windowsPath(std::string(TALLOWICK_SOURCE_DIR) + "/" + relativePath);
}

std::string scratchFolder(const std::string& name) {
  std::string root = windowsPath(std::string(TALLOWICK_BUILD_DIR) + "/test-scratch");
  // The root is made first because CreateDirectoryA creates only one level. Its failure when the
  // folder already exists is ignored.
  CreateDirectoryA(root.c_str(), nullptr);
  std::string folder = root + "\\" + name;
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

std::string gbkFileBytes(const std::string& path) {
  HANDLE file = CreateFileW(gbkToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  // The buffer takes the low 32 bits of the size and is later cut to the bytes actually read, so a
  // failed read yields empty text.
  std::string bytes(GetFileSize(file, nullptr), '\0');
  DWORD got = 0;
  if (!bytes.empty() && !ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
  CloseHandle(file);
  bytes.resize(got);
  return bytes;
}

bool gbkFileExists(const std::string& path) {
  return GetFileAttributesW(gbkToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void removeGbkFile(const std::string& path) { DeleteFileW(gbkToWide(path).c_str()); }

void emptyFolder(const std::string& folder) {
  const std::wstring wideFolder = gbkToWide(folder);
  WIN32_FIND_DATAW found;
  // Only direct entries are visited. Directories, including "." and "..", are skipped.
  HANDLE search = FindFirstFileW((wideFolder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      DeleteFileW((wideFolder + L"\\" + found.cFileName).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

std::string startStandInGame(const std::string& folder, const std::string& exeName, ChildProcess& child) {
  std::string path = scratchFolder(folder) + "\\" + exeName;
  if (!CopyFileA(builtProgram("tools/driver/driver.exe").c_str(), path.c_str(), FALSE)) return std::string();
  // The path is quoted so that spaces in it survive. A failed copy or start both yield empty text.
  if (!startChild("\"" + path + "\" idle 120000", child)) return std::string();
  return path;
}

ScopedEnvironment::ScopedEnvironment(const std::string& variable, const std::string& value) : name(variable) {
  SetEnvironmentVariableA(name.c_str(), value.c_str());
}

// Passing nullptr deletes the variable rather than restoring any earlier value.
ScopedEnvironment::~ScopedEnvironment() { SetEnvironmentVariableA(name.c_str(), nullptr); }
