// Which recording-file paths the tool writes. The path is the tool's folder,
// a backslash, the base name typed into 编辑框1 and "-提取.ini"; whatever the
// player types, the file may only be an ordinary file there (or in a folder
// below it), never a device, another file's data stream, or a file outside.
#pragma once

#include <string>

// True when `gbkPath` names an ordinary file the way Windows would write it:
//  - its file name (after the last \ or /) holds no < > : " | ? * or control
//    character, is at most 255 characters, and is no device name (CON, PRN,
//    AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, before its first dot);
//  - no part of the path ends with a dot or a space, which Windows would drop
//    (so "." and ".." are refused: no way out of the tool's folder), and no
//    part but a leading drive ("C:") holds a colon.
// GBK is read as characters: a second byte may be \ or |, and is no separator.
bool isWritableRecordingPath(const std::string& gbkPath);
