// File operations under the recording writer: the Windows file services in the
// product, POSIX ones in the native test build, each system call through the
// replaceable table of platform/file_calls_*.h. Paths are GBK byte texts.
//
// Every operation that looks at the file takes its stamp from the open
// handle, so what is compared and adopted is the state of the file the
// operation itself worked on, never a later look by path. The rules for a
// file that refuses (what is waited out, what waits for a later tick, when
// the new copy is kept) are in recording_policy.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What tells one state of a file from another without reading it all. The
// change time moves with every change to the file, and no program can set it
// back (0 where the file system does not keep one).
struct RecordingFileStamp {
  uint64_t size = 0;
  uint64_t writeTime = 0;   // last write, in the system's own units
  uint64_t changeTime = 0;  // last change of data or attributes
};

inline bool operator==(const RecordingFileStamp& a, const RecordingFileStamp& b) {
  return a.size == b.size && a.writeTime == b.writeTime && a.changeTime == b.changeTime;
}
inline bool operator!=(const RecordingFileStamp& a, const RecordingFileStamp& b) { return !(a == b); }

// Why the last call of this layer that failed was refused (window thread only).
enum class RecordingRefusal {
  InUse,         // another program has the file open without sharing it, or locked
  NoPermission,  // a read-only file, or no right to write there
  BadPath,       // no such folder, or a name no file can have
  DiskFull,
  Other,
};
RecordingRefusal lastRecordingRefusal();

// Short refusals are waited out inside the calls that open or swap files, for
// at most `milliseconds` in all from now on (recording_policy.h says when the
// caller grants how much). 0 waits for nothing: one try.
void setRecordingWaitAllowance(uint32_t milliseconds);

// The file a path names, however it is spelled: the full path as the system
// resolves it, folded as the system compares names (on Windows without regard
// to letter case). Two paths name the same file when their identities are
// equal. The path itself when it cannot be resolved.
std::string recordingFileIdentity(const std::string& path);

enum class RecordingFileOutcome {
  Done,
  Missing,      // no such file
  FileChanged,  // the file is not in the state the caller expected: nothing done
  Refused,      // the file or the system refused; lastRecordingRefusal says why
  Interrupted,  // a write in place failed part way: finishRecordingJournal completes it
};

// Whether the file can be written at all, by its attributes alone (a cheap
// look before the whole file is read): Refused for a read-only file or a
// folder of that name, Missing when there is none.
RecordingFileOutcome checkRecordingFileWritable(const std::string& path);

// The file's stamp as it is now.
RecordingFileOutcome stampRecordingFile(const std::string& path, RecordingFileStamp& stamp);

// Up to `length` bytes of the file from `offset` (fewer at its end) and the
// stamp of the file they were read from.
RecordingFileOutcome readRecordingFilePart(const std::string& path, uint64_t offset, size_t length,
                                           std::string& bytes, RecordingFileStamp& stamp);
RecordingFileOutcome readRecordingFile(const std::string& path, std::string& bytes, RecordingFileStamp& stamp);

// Makes a new file holding `bytes`, whole or not at all; FileChanged when one
// is there already.
RecordingFileOutcome createRecordingFile(const std::string& path, const std::string& bytes,
                                         RecordingFileStamp& stamp);

// Writes `bytes` at `keepLength` of a file that must still have the stamp
// `expected`, and cuts off whatever followed (the NULs a power loss can leave
// at the end). A write that fails part way is cut back off, so the file keeps
// its earlier content. `stamp` is the file's after the write, taken before the
// handle is closed.
RecordingFileOutcome appendToRecordingFile(const std::string& path, const RecordingFileStamp& expected,
                                           uint64_t keepLength, const std::string& bytes,
                                           RecordingFileStamp& stamp);

// Replacing a whole file is two steps, so that a new copy that is ready but
// cannot be swapped in yet (an antivirus scanner holding it, a program
// holding the file) is kept and only the swap is tried again:
//
// writeRecordingCopy writes `bytes` to the file's new copy, a short name in
// the same folder, and flushes it to the disk.
RecordingFileOutcome writeRecordingCopy(const std::string& path, const std::string& bytes);

// swapInRecordingCopy makes the copy the file, if the file still has the stamp
// `expected` (FileChanged otherwise: the copy is out of date and the caller
// discards it). The file's attributes, permissions and creation time are
// kept. When another program holds the file sharing reading and writing but
// not deleting, the copy's content is written into the file in place, the
// copy kept as a journal until that write is whole (Interrupted when it is not).
// Refused leaves the copy for a later try. `journalLeft`: a journal that could
// not be removed after a whole write stands beside the file.
RecordingFileOutcome swapInRecordingCopy(const std::string& path, const RecordingFileStamp& expected,
                                         RecordingFileStamp& stamp, bool& journalLeft);

// Writes the journal of an interrupted write in place into the file.
RecordingFileOutcome finishRecordingJournal(const std::string& path, RecordingFileStamp& stamp, bool& journalLeft);

// Removes a journal left after a whole write; false when it is still there.
bool discardRecordingJournal(const std::string& path);

// Removes the file's new copy, if any.
void discardRecordingCopy(const std::string& path);

// Before the first write into a file: puts right what an interrupted
// replacement left. A journal left by an interrupted write in place is
// written into the file again (unless the file already holds it whole, with
// or without lines added since: then it was left over); a copy left beside a missing file (a move
// interrupted on a file system that cannot rename over a file, FAT or exFAT)
// becomes the file, when it is whole; a copy left beside the file is stale and
// removed.
enum class RecordingRecovery { Nothing, CopyTakenBack, MendedFromJournal, Failed };
RecordingRecovery recoverRecordingFile(const std::string& path);
