// The kit's command-line options.
#pragma once

// /B /D /L /N into the door's state (later words win); other words are left
// to the application.
void ScanDoorOptions();
