// The fixed texts of the adopt and thanks screens, written from the screens'
// token notation, for the oracle and the benchmark to draw without the
// screens module.
#pragma once
#include <cstdint>
#include <string>

// "|nn" a pipe code as it stands, a number the CP437 character, "blank" a
// blank, a suffix "xN" N of them; tokens are separated by single spaces.
std::string Art(const std::string& tokens);

inline constexpr int kFrameRowCount = 22;
extern const char* const kFrameRows[kFrameRowCount];

struct LogoRow {
  uint8_t row;
  const char* first;
  const char* second;  // empty for a row written as one text
};
inline constexpr int kLogoRowCount = 6;
extern const LogoRow kLogoRows[kLogoRowCount];

inline constexpr char kVersionLabel[] = "|15Version    : |12";
inline constexpr char kVersionText[] = "1|07.|120 |07for |10DOS";
inline constexpr char kCredit[] = "|15Written by : |12D|04rell |07'|10Quib|07' |12O|04rmansett";
inline constexpr char kAdoptLabel[] = "|10Adopt the door|07: ";
inline constexpr char kThanksLabel[] = "|10The door |15";
inline constexpr char kThanksTail[] = "|10 was Adopted!!";
inline constexpr char kPrompt[] = "|07Press |04<|12ENTER|04> |07To continue";
