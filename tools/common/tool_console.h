// Where the command-line tools' text goes, as Windows expects it: a console
// is written through the wide console API, so that Chinese shows right
// whatever the console's code page; a file or pipe gets the UTF-8 bytes.
#pragma once

#include <string>

enum class ToolStream { Out, Err };

// Writes UTF-8 text to standard output or standard error. A console gets it
// as UTF-16 (WriteConsoleW), without a leading byte order mark; anything else
// gets the bytes. False when not all of it was written.
bool writeToolText(ToolStream stream, const std::string& utf8);

// True when the program was started on a console of its own from Explorer (a
// double-click, or files dropped on it): no other process shares its console
// (GetConsoleProcessList gives 1) and its standard output is that console.
// Always false in the native build.
bool startedOnItsOwnConsole();

// A message box with an OK button over no window (an information or an error
// icon); the console window of a program started on its own is hidden first.
// The native build writes the text to standard error.
void showToolMessage(const std::string& title, const std::string& utf8, bool failure);
