// Row 25: node, caller, chat hint and minutes left; the time limit.
#pragma once
#include <stdint.h>

#include "util/text_utils.h"

struct ElapsedResult {
  int16_t hours;
  int16_t minutes;
};

void UpdateStatusLine();
// Writes text into the page from (column,row); cut at the end of row 25.
void StatusWrite(uint8_t column, uint8_t row, const Str255& text, uint8_t fore, uint8_t back);
int16_t MinutesUsed();
int16_t MinutesLeft();
// Milliseconds until the minutes used next change, when the time of day's
// second comes round to the start's again (at most a minute).
uint16_t MsUntilMinuteTurns();
ElapsedResult ElapsedTime(int32_t nowHour, int32_t nowMinute, int32_t nowSecond, int32_t startHour,
                          int32_t startMinute, int32_t startSecond);
