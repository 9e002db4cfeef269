// Key writes that a recording file refuses for a while (another program has
// it open without sharing: an antivirus scan, a backup, an editor) are not
// lost: they wait in that file's queue, in the order they were made, and are
// made again, oldest first and as one batch, on every capture tick and when
// recording stops, the window closes or Windows ends the session. A file is
// known by what it is, not by how its name was typed: a base name typed in
// other capitals names the same queue. The file then ends as if it had never
// refused them: the writes made one by one in their order. Window thread only.
#pragma once

#include <cstdint>
#include <string>

// Writes a line's keys "s" then "c" into the recording file at `path` (empty
// texts blank the line). They wait instead when the file refuses them or when
// earlier writes to that file still wait.
void writeRecordingLine(const std::string& path, const std::string& section, const std::string& speaker,
                        const std::string& text);

// Makes the writes waiting for every file again, each file's as one batch,
// and brings the read-out's notice up to date. A try made here waits out no
// refusal: it is made again on the next tick.
void retryPendingWrites();

// Lines (sections) of the file `path` names with a write waiting.
int32_t pendingLineCount(const std::string& path);

// Lines waiting for any file.
int32_t pendingLineCountOfAllFiles();

// Shows `text` (a line, a notice, or nothing) in the read-out, with a notice
// under it while writes to the current recording file wait: how many lines,
// and why the file refuses them.
void showReadOut(const std::string& text);

// For the message box on closing: per file with writes waiting, how many lines
// and why. Empty when nothing waits.
std::string unwrittenLinesReport();

// The player chose to close without the waiting writes: they and any copy
// kept for them are dropped.
void giveUpPendingWrites();
