// Key writes that a recording file refuses for a moment (another program has
// it open without sharing: an antivirus scan, a backup, an editor) are not
// lost: they wait, in the order they were made, and are made again, oldest
// first, on every capture tick and when recording stops or the window closes.
// The file then ends as if it had never refused them: its sections in the
// order their lines were first recorded, every key with its newest value.
// Window thread only.
#pragma once

#include <cstdint>
#include <string>

// Writes a line's keys "s" then "c" into the recording file at `path` (empty
// texts blank the line). A key waits instead when the file refuses it or when
// an earlier write to that file still waits; a key that waits already takes
// the new value in its place.
void writeRecordingLine(const std::string& path, const std::string& section, const std::string& speaker,
                        const std::string& text);

// Makes the writes waiting for `path` again, oldest first, up to the first the
// file still refuses, and brings the read-out's notice up to date. The pauses
// for short refusals inside these writes and the ones that follow, up to the
// next call, take 20 ms at most.
void retryPendingWrites(const std::string& path);

// The same for every file that has writes waiting (closing the window).
void retryAllPendingWrites();

// Lines (sections) of `path` with a write waiting.
int32_t pendingLineCount(const std::string& path);

// Shows `text` (a line, a notice, or nothing) in the read-out, with a notice
// under it while writes to the current recording file wait: how many lines,
// and why the file refuses them.
void showReadOut(const std::string& text);

// For the message box on closing: per file with writes waiting, how many lines
// and why. Empty when nothing waits.
std::string unwrittenLinesReport();
