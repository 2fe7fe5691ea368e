/*
 * Fills the application's state from a text file read purely by line position, so the order of the
 * calls is the file's format.
 */
#include "app/app_config.h"

#include "app/app_state.h"
#include "platform/process.h"
#include "platform/text_file.h"

namespace {

void SkipLines(TextFile* file, int count) {
  Str255 dropped;
  for (int n = 0; n < count; ++n) {
    TextReadLine(file, &dropped);
  }
}

}  // namespace

void ReadAppConfig() {
  // The application's own name for the file, whatever the kit was told.
  TextFile file;
  const uint8_t error = TextOpen(&file, StrOf("vrasko.cfg"));
  if (error != 0) {
    RunError(error);
  }
  SkipLines(&file, 5);
  TextReadLine(&file, &AppState.StepDelayText);
  SkipLines(&file, 1);
  for (Str255& line : AppState.AdoptLines) {
    TextReadLine(&file, &line);
  }
  SkipLines(&file, 1);
  for (Str255& line : AppState.ThanksLines) {
    TextReadLine(&file, &line);
  }
  TextClose(&file);
}
