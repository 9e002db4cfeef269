// What the recording writer does when the file refuses, in one place.
//
// Who refuses, and for how long. An antivirus scanner, the search indexer or
// a backup opens a file that has just been written for a few tens of
// milliseconds without sharing it; a sync client or Excel holds it for
// minutes; a log viewer or an indexer keeps it open all evening, sharing
// reading and writing but not deleting; a read-only file or a full disk
// refuses until the player acts.
//
// 1. Short refusals (sharing violation, lock violation, and access denied on a
//    file that exists) are waited out inside a call in pauses of
//    kRefusalPauseMs, for at most kFreshWriteWaitMs per tick, and only for a
//    line's first try: a tick that only tries again waits for nothing, so a
//    file held for minutes costs each tick one failed open, not 20 ms.
// 2. A write the file still refuses waits in its file's queue
//    (pending_writes.h) and is tried again once per capture tick, before any
//    newer line of that file; the waiting writes go in as one batch, read and
//    written once, when the file opens.
// 3. A whole-file replacement writes and flushes a new copy first. When the
//    copy cannot be swapped in, it is kept and on the next tick only the swap
//    is tried again, after checking that the file has not changed meanwhile;
//    a scanner that holds each new file for a while after it is closed then
//    delays the line by one tick instead of refusing every fresh copy.
// 4. When the swap is refused because a program holds the file sharing
//    writing but not deleting, the content is written into the file in place,
//    as Windows' own INI writer does, with the copy kept as a journal until
//    that write is whole.
// 5. Before every swap, and before every append, the file's stamp (size, write
//    time, change time) is compared with the one the new content was made
//    from; if another program changed the file, it is read again and the
//    writes are made again on what it now holds, up to kChangedFileRetries
//    times per try.
// 6. At the first write into a file, what an interrupted replacement left
//    behind is put right (recording_disk.h, recoverRecordingFile).
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t kRefusalPauseMs = 5;
constexpr uint32_t kFreshWriteWaitMs = 20;
constexpr int kChangedFileRetries = 3;

// A copy is whole when it ends where a line ends and holds no NUL tail: the
// tool writes only whole lines and flushes a copy before it is ever moved, so
// a torn copy (a crash while it was written) ends mid-line or in the zeros a
// power loss leaves.
inline bool recordingCopyIsWhole(const std::string& bytes) {
  return bytes.empty() || bytes.back() == '\n';
}

// The length of `bytes` without the NULs at its end: after a power loss a
// file system can leave the part of a file whose data never reached the disk
// as zeros. They are damage, not text.
inline uint64_t lengthWithoutNulTail(const std::string& bytes) {
  uint64_t length = bytes.size();
  while (length > 0 && bytes[length - 1] == '\0') --length;
  return length;
}
