// The dialogue capture's entry points, called by the main window.
#pragma once

#include <string>

// Every 50 ms while recording: pick the record the game shows, record a new
// line, and start a speaker-map rebuild when the game's characters changed.
void trackerTick();

// Clicks on the start button (按钮1) and on 按钮2.
void onStartButtonClicked();
void onDiscardButtonClicked();

// The window is about to close: writes still waiting for a recording file are
// tried once more; those the file still refuses are named in a message box,
// which offers to try again or to close without them.
void onWindowClosing();

// Windows asks whether the session (logoff, shutdown, restart) may end:
// writes still waiting are tried once more. False, with the reason to show
// ("N句对白尚未写入记录文件"), while any still wait: Windows then waits, as it
// does for an editor with unsaved work, and the player can close what holds
// the file.
bool onSessionEnding(std::string& blockReason);

// The session ends now: a last try; the process may be ended right after.
void onSessionEnd();
