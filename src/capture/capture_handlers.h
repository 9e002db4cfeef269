// The dialogue capture's entry points, called by the main window.
#pragma once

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
