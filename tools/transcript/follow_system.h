// What `transcript --follow` needs from the system, behind one small seam
// with a Windows and a POSIX twin (its reads are readToolFileFrom's): waiting
// on the folder's change notification,
// ending on Ctrl+C or when the console closes, the clipboard, and replacing a
// small file so that no reader ever sees half of it.
#pragma once

#include <cstdint>
#include <string>


// The folder's change notification (inotify; ReadDirectoryChangesW on
// Windows). Any change of any file in the folder wakes the waiter, which then
// looks at the recording itself: the folder is watched rather than the file
// because the file may not exist yet, and may be replaced by a rename.
struct FolderWatch {
  intptr_t handle = -1;  // the inotify descriptor; the folder's handle on Windows
  intptr_t event = 0;    // Windows: the event of the pending read
  void* pending = nullptr;  // Windows: the pending read's OVERLAPPED and buffer
};

bool startFolderWatch(const std::string& folder, FolderWatch& watch);

enum class FolderWake {
  Changed,
  TimedOut,
  Stopped,  // Ctrl+C, the console closed, or requestFollowStop
  Failed,   // the notification broke: the caller looks again now and then instead
};

// Waits for a change, at most `timeoutMs` (-1: no limit).
FolderWake waitForFolderChange(FolderWatch& watch, int timeoutMs);
void endFolderWatch(FolderWatch& watch);

// Ctrl+C, Ctrl+Break and the console's closing (SIGINT, SIGTERM and SIGHUP
// natively) stop the follow instead of killing it, so that its last line is
// out and its files are whole. Installed once, before the follow starts.
void installFollowStopHandler();
void requestFollowStop();  // as Ctrl+C does; safe from a signal handler
bool followStopRequested();
// The follow has ended: a console closing may now let the process go.
void followStopped();

// Each new line's text on the clipboard as Unicode text. Another program
// holding the clipboard is waited for briefly (a few tries 10 ms apart);
// false when it stays busy or there is no clipboard (the native build).
bool putOnClipboard(const std::string& utf8);

// `bytes` into `path` through a temporary file beside it and a rename, so a
// reader sees the old content or the new, never half of it. A reader holding
// the file open without sharing deletion makes the rename fail for a moment:
// tried a few times, 10 ms apart.
bool replaceSmallFile(const std::string& path, const std::string& bytes);

// A monotonic clock in milliseconds.
int64_t followClockMs();
