// File operations under the recording writer: the Windows file services in the
// product, POSIX ones in the native test build, each system call through the
// replaceable table of platform/file_calls_*.h. Paths are GBK byte texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What tells one state of a file from another without reading it all.
struct RecordingFileStamp {
  uint64_t size = 0;
  uint64_t writeTime = 0;  // last write, in the system's own units
};

inline bool operator==(const RecordingFileStamp& a, const RecordingFileStamp& b) {
  return a.size == b.size && a.writeTime == b.writeTime;
}
inline bool operator!=(const RecordingFileStamp& a, const RecordingFileStamp& b) { return !(a == b); }

enum class RecordingFileProbe { Missing, Present, Failed };

// Why a call of this layer failed, as far as the system tells.
enum class RecordingRefusal {
  InUse,         // another program has the file open without sharing it, or locked
  NoPermission,  // a read-only file, or no right to write there
  BadPath,       // no such folder, or a name no file can have
  DiskFull,
  Other,
};

// Why the last call of this layer that failed was refused (window thread only).
RecordingRefusal lastRecordingRefusal();

// Short refusals (another program having the file open for a moment, as an
// antivirus scanner does after each write) are waited out inside the calls
// that open or replace the file, for at most `milliseconds` in all from now
// on. The capture sets it once per tick, so the waits add at most that much to
// a tick; a longer refusal fails the call. 0 (the start) waits for nothing.
void setRecordingWaitAllowance(uint32_t milliseconds);

// Looks at the file as it is now, without opening it. A file that cannot be
// written (read-only) fails here, before anything is changed.
RecordingFileProbe probeRecordingFile(const std::string& path, RecordingFileStamp& stamp);

// The whole file and its stamp.
bool readRecordingFile(const std::string& path, std::string& bytes, RecordingFileStamp& stamp);

// Up to `length` bytes of the file from `offset` (fewer at its end) and its stamp.
bool readRecordingFilePart(const std::string& path, uint64_t offset, size_t length, std::string& bytes,
                           RecordingFileStamp& stamp);

enum class RecordingAppend { Appended, FileChanged, Failed };

// The stamps given back after a write are what the next probe will see.

// Adds `bytes` at the end of a file that must still be `expectedSize` long
// (FileChanged otherwise, nothing written). A write that fails part way (a full
// disk) is cut back off, so the file keeps its earlier content.
RecordingAppend appendToRecordingFile(const std::string& path, uint64_t expectedSize, const std::string& bytes,
                                      RecordingFileStamp& stamp);

// Makes `bytes` the file's whole content, safely: they are written to a new
// file beside it, flushed to the disk, and that file is then moved over the old
// one, so a crash or a full disk leaves either the old file or the new one.
bool replaceRecordingFile(const std::string& path, const std::string& bytes, RecordingFileStamp& stamp);
