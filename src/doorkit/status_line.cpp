#include "doorkit/status_line.h"

// Stand-ins: the status line is not built yet.
void UpdateStatusLine() {}
void StatusWrite(uint8_t, uint8_t, const Str255&, uint8_t, uint8_t) {}
int16_t MinutesUsed() { return 0; }
int16_t MinutesLeft() { return 0; }
ElapsedResult ElapsedTime(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return {0, 0}; }
void SetNormalCursor() {}
