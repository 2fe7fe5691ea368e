// Forced into every file of the fuzz build (-include): the services the page
// guard stands between are first declared here with C linkage, so the link
// wraps them by their plain names (--wrap=VideoPutCell) and page_guard.cpp
// names no mangled symbol. The headers' later declarations, without a
// linkage, keep this one's.
#pragma once
#include <stdint.h>

extern "C" {
void VideoPutCell(uint8_t col, uint8_t row, uint8_t ch, uint8_t attr);
void VideoSetCursor(uint8_t col, uint8_t row);
void UpdateStatusLine();
}
