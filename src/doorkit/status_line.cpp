#include "doorkit/status_line.h"

#include "doorkit/door_state.h"
#include "doorkit/multitasker.h"
#include "doorkit/output.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/video.h"

namespace {

constexpr uint8_t kStatusRow = 25;
constexpr uint8_t kSeparatorFore = 3;  // cyan
constexpr uint8_t kDot = 250;          // CP437 small centred dot
constexpr uint8_t kMinutesColumn = 73;

// The row is filled first; later fields overwrite earlier ones where they meet.
void DrawFixedFields() {
  Str255 blanks{};
  for (int i = 0; i < kScreenCols; ++i) {
    StrAppendChar(blanks, ' ');
  }
  Str255 node = StrOf(" Node #");
  StrAppend(node, IntToStr(DoorState.NodeNumber));

  Str255 separator = StrOf(" ");
  StrAppendChar(separator, kDot);
  StrAppendChar(separator, ' ');

  StatusWrite(1, kStatusRow, blanks, StatusFore, StatusBack);
  StatusWrite(1, kStatusRow, node, StatusFore, StatusBack);
  StatusWrite(10, kStatusRow, StrOfChar(kDot), kSeparatorFore, StatusBack);
  StatusWrite(12, kStatusRow, DoorState.UserName, StatusFore, StatusBack);
  StatusWrite(43, kStatusRow, separator, kSeparatorFore, StatusBack);
  StatusWrite(46, kStatusRow, StrOf("ALT-C to Chat"), StatusFore, StatusBack);
  StatusWrite(59, kStatusRow, separator, kSeparatorFore, StatusBack);
  StatusWrite(62, kStatusRow, StrOf("Time Left:"), StatusFore, StatusBack);
}

// Always seven characters, so the field ends at column 79; a value the field
// cannot show leaves what it showed before.
void DrawMinutesLeft(int16_t left) {
  if (left < 0 || left > 999) {
    return;
  }
  Str255 text = IntToStr(left);
  if (left < 10) {
    StrAppend(text, "  mins");
  } else if (left < 100) {
    StrAppend(text, " mins");
  } else {
    StrAppend(text, "mins");
  }
  StatusWrite(kMinutesColumn, kStatusRow, text, StatusFore, StatusBack);
}

[[noreturn]] void TimeUp() {
  SetNormalCursor();
  ConsolePlainLine(StrOf("You ran out of time!"));
  NewLine();
  Halt(0);
}

}  // namespace

void UpdateStatusLine() {
  if (DoorState.StatusRedraw) {
    DrawFixedFields();
    DoorState.StatusRedraw = false;
  }
  DrawMinutesLeft(MinutesLeft());
  // A fresh reading: the minute may have turned since the field was drawn.
  if (MinutesLeft() < 1) {
    TimeUp();
  }
  ReleaseTimeSlice();
}

// The page is one run of cells, a row's last column followed by the next
// row's first. Text running past (80,25) is cut there: a long caller name
// would otherwise write beyond the page. Cells before the page are skipped.
void StatusWrite(uint8_t column, uint8_t row, const Str255& text, uint8_t fore, uint8_t back) {
  const uint8_t attr = static_cast<uint8_t>(fore + 16 * back);
  const int32_t pageCells = int32_t{kScreenCols} * kScreenRows;
  int32_t cell = (int32_t{row} - 1) * kScreenCols + (int32_t{column} - 1);
  for (int i = 0; i < text.len && cell < pageCells; ++i, ++cell) {
    if (cell < 0) {
      continue;
    }
    VideoPutCell(static_cast<uint8_t>(cell % kScreenCols + 1),
                 static_cast<uint8_t>(cell / kScreenCols + 1), text.text[i], attr);
  }
}

int16_t MinutesUsed() {
  const TimeOfDay now = GetTimeOfDay();
  const StartTimeRecord& start = DoorState.StartTime;
  const ElapsedResult elapsed =
      ElapsedTime(now.hour, now.minute, now.second, start.hour, start.minute, start.second);
  return static_cast<int16_t>(elapsed.hours * 60 + elapsed.minutes);
}

int16_t MinutesLeft() {
  return static_cast<int16_t>(DoorState.TimeAllowed - MinutesUsed());
}

uint16_t MsUntilMinuteTurns() {
  const TimeOfDay now = GetTimeOfDay();
  const int32_t seconds = (int32_t{DoorState.StartTime.second} - now.second + 59) % 60 + 1;
  return static_cast<uint16_t>(seconds * 1000 - int32_t{now.hundredths} * 10);
}

// A clock set back gives a negative difference, which counts as no time.
ElapsedResult ElapsedTime(int32_t nowHour, int32_t nowMinute, int32_t nowSecond, int32_t startHour,
                          int32_t startMinute, int32_t startSecond) {
  if (nowHour < startHour) {
    nowHour += 24;  // the run has crossed midnight
  }
  int32_t d = (nowHour * 3600 + nowMinute * 60 + nowSecond) -
              (startHour * 3600 + startMinute * 60 + startSecond);
  ElapsedResult result{0, 0};
  if (d >= 3600) {
    result.hours = static_cast<int16_t>(d / 3600);
  }
  d -= (d / 3600) * 3600;
  if (d >= 60) {
    result.minutes = static_cast<int16_t>(d / 60);
  }
  return result;
}
