// Recording a new line: its text, its speaker's name, the recording file and
// the read-out box.
#pragma once

#include <cstdint>
#include <string>

#include "capture/key_column.h"

// The smallest line number ever recorded: the game's lines are numbered above 50000.
constexpr int32_t kFirstRecordedLine = 50001;

// A line is recorded when its number is above 50000 and differs from the line
// recorded last.
bool isNewLine(int32_t currentLineId, int32_t lastLineId);

// Column 2 of the record whose column 1 holds `*key`, in the table of `alias`:
// searched from the table's current record, then once more from record 1. A
// number not in the table leaves record 1 current, so its text is used; a
// table that is not open, or refuses the search, gives the empty text.
std::string lookUpText(const char* alias, int32_t* key);

// Records the line of currentLineRecord / currentLineId.
void resolveNewLine();

