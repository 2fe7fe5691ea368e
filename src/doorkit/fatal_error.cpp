/*
 * Reports a fatal error on the local console, by text and tones, then ends the process.
 */
#include "doorkit/fatal_error.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/process.h"

void FatalDoorError(const Str255& message) {
  ConsoleTextColor(12);
  ConsolePlainLine(Str255{});
  ConsolePlainLine(message);
  for (int pair = 0; pair < 2; ++pair) {
    ConsoleSound(800);
    DelayMs(100);
    ConsoleSound(1000);
    DelayMs(100);
  }
  // Without this the last tone would sound on through the pause.
  ConsoleNoSound();
  DelayMs(1000);
  Halt(1);
}
