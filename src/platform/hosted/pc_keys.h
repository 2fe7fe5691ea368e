// The PC keyboard's scan codes the console's key form uses (an extended key
// is 0 followed by one of them), for every hosted program's key decoding.
#pragma once
#include <stdint.h>

inline constexpr uint8_t kScanAltC = 46;
inline constexpr uint8_t kScanAltH = 35;
inline constexpr uint8_t kScanAltO = 24;
inline constexpr uint8_t kScanF1 = 59;  // F1-F10 are 59-68
inline constexpr uint8_t kScanF11 = 133;
inline constexpr uint8_t kScanF12 = 134;
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPgUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPgDn = 81;
inline constexpr uint8_t kScanIns = 82;
inline constexpr uint8_t kScanDel = 83;
inline constexpr uint8_t kScanShiftTab = 15;

// PC scan codes of the letter keys, a to z: what ALT with that letter gives.
inline constexpr uint8_t kLetterScan[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
};
