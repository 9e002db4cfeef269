// Recording a new line: its text, its speaker's name, the recording file and
// the read-out box.
#pragma once

#include <cstdint>

#include "capture/key_column.h"

// The smallest line number ever recorded: the game's lines are numbered above 50000.
constexpr int32_t kFirstRecordedLine = 50001;

// A line is recorded when its number is above 50000 and differs from the line
// recorded last.
bool isNewLine(int32_t currentLineId, int32_t lastLineId);

// Records the line of currentLineRecord / currentLineId.
void resolveNewLine();

