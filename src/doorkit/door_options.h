// The kit's command-line options.
#pragma once

// /B /D /L /N into the door's state (later words win); other words are left
// to the application.
void ScanDoorOptions();
// True when the whole word (such as "/U") stands among the command-line
// words, in any letter case. For the options the kit's scan leaves alone.
bool OptionWordGiven(const char* word);
