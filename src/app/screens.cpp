/*
 * Paints the two full screens in layers. The frame clears the screen and so must come first; the
 * logo, the configured lines, the credit and the closing line with the door's name are then placed
 * over its blanks by cursor moves. Fixed texts use pipe codes, while configured lines go through
 * PrintCodedLine, which picks their notation. Both screens leave the key prompt to the caller, but
 * the progress bar ends with its own.
 */
#include "app/screens.h"

#include "app/app_state.h"
#include "app/coded_lines.h"
#include "app/screen_art.h"
#include "doorkit/door_state.h"
#include "doorkit/fossil.h"
#include "doorkit/input.h"
#include "doorkit/output.h"
#include "doorkit/supervision.h"
#include "platform/clock.h"

namespace {

constexpr uint8_t kFullCell = 177;   // medium shade
constexpr uint8_t kEmptyCell = 176;  // light shade
constexpr uint8_t kBarRow = 23;
constexpr int kBarSteps = 100;
constexpr int kBarCells = 20;
// Short enough that a caller who hangs up mid-step is noticed at once.
constexpr uint16_t kPauseSliceMs = 50;

Str255 ArtText(const uint8_t* text) {
  return StrOfBytes(text + 1, text[0]);
}

void PipeWriteText(const char* text) {
  PipeWrite(StrOf(text));
}

void WriteVersionAndCredit() {
  MoveCursor(10, 9);
  PipeWriteText("|15Version    : |12");
  PipeWriteText("1|07.|120 |07for |10DOS");
  MoveCursor(43, 9);
  PipeWriteText("|15Written by : |12D|04rell |07'|10Quib|07' |12O|04rmansett");
}

Str255 BarCell(const char* colour, uint8_t ch) {
  Str255 cell = StrOf(colour);
  StrAppendChar(cell, ch);
  return cell;
}

// In remote mode the pause watches the line: a configured delay may stretch
// the bar to 109 minutes, and a caller who has hung up must not hold the
// node that long.
void StepPause(uint16_t ms) {
  if (DoorState.LocalMode) {
    DelayMs(ms);
    return;
  }
  while (ms > 0) {
    // A pause of 120 ms runs as 50, 50 and 20, with a carrier check after each. Taking the smaller
    // value keeps the unsigned ms from wrapping below 0.
    const uint16_t slice = ms < kPauseSliceMs ? ms : kPauseSliceMs;
    DelayMs(slice);
    ms = static_cast<uint16_t>(ms - slice);
    if (!FossilCarrier()) {
      EndOnLostCarrier();
    }
  }
}

// Redraws the whole line over the previous step. No erase is needed, as the cells always number 20
// and the figure never gets shorter.
void DrawBarStep(int percent) {
  MoveCursor(20, kBarRow);
  PipeWriteText("|15Waiting: ");
  // Whole division gives one cell per 5 percent: 4 shows none, 37 shows 7 full and 13 empty, 100
  // fills all 20.
  const int full = percent / 5;
  const Str255 fullCell = BarCell("|01", kFullCell);
  const Str255 emptyCell = BarCell("|09", kEmptyCell);
  for (int i = 0; i < full; ++i) {
    PipeWrite(fullCell);
  }
  for (int i = full; i < kBarCells; ++i) {
    PipeWrite(emptyCell);
  }
  PipeWriteText("|15 ");
  PipeWrite(IntToStr(static_cast<int16_t>(percent)));
  PipeWriteText("|13% |15Complete");
}

}  // namespace

void DrawFrame() {
  ClearScreen();
  for (const uint8_t* row : screen_art::kFrameRows) {
    PipeWriteLn(ArtText(row));
  }
}

void DrawLogo() {
  uint8_t row = 3;
  for (const screen_art::LogoRow& logo : screen_art::kLogoRows) {
    MoveCursor(3, row);
    PipeWrite(ArtText(logo.first));
    if (logo.second[0] > 0) {
      PipeWrite(ArtText(logo.second));
    }
    ++row;
  }
}

void ShowAdoptScreen() {
  DrawFrame();
  DrawLogo();
  for (uint8_t i = 0; i < 10; ++i) {
    MoveCursor(10, static_cast<uint8_t>(11 + i));
    PrintCodedLine(AppState.AdoptLines[i]);
  }
  WriteVersionAndCredit();
  MoveCursor(30, 22);
  PipeWriteText("|10Adopt the door|07: ");
  PipeWrite(AppState.DoorName);
}

void ShowThanksScreen() {
  DrawFrame();
  DrawLogo();
  for (uint8_t i = 0; i < 5; ++i) {
    MoveCursor(10, static_cast<uint8_t>(11 + i));
    PrintCodedLine(AppState.ThanksLines[i]);
  }
  for (uint8_t i = 0; i < 3; ++i) {
    // Rows 17 to 19, below the thanks lines on 11 to 15.
    MoveCursor(30, static_cast<uint8_t>(17 + i));
    PrintCodedLine(AppState.UserLines[i]);
  }
  WriteVersionAndCredit();
  MoveCursor(20, 22);
  PipeWriteText("|10The door |15");
  PipeWrite(AppState.DoorName);
  PipeWriteText("|10 was Adopted!!");
}

void RunProgressBar() {
  for (int percent = 1; percent <= kBarSteps; ++percent) {
    DrawBarStep(percent);
    // Read afresh each step; the 16 bits count as unsigned, so -1 is 65535 ms.
    StepPause(static_cast<uint16_t>(StrToInt(AppState.StepDelayText)));
  }
  // The prompt shares the bar's row and is shorter than the screen, so the finished bar is erased
  // first.
  MoveCursor(1, kBarRow);
  ClearToEol();
  MoveCursor(1, kBarRow);
  PressEnter();
}

// Writes at the current cursor, so callers first move to column 1 of row 23. The result of GetKey
// is dropped; no test for Enter is made here.
void PressEnter() {
  PipeWrite(CentreText(StrOf("|07Press |04<|12ENTER|04> |07To continue")));
  SpinWait(54, 23, 14, 0, 60);
  GetKey();
}
