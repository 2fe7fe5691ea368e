/*
 * Expands a compact token notation into strings of pipe codes and CP437 bytes, and holds the rows
 * of a frame and a logo in that notation. The tables are unexpanded, so a row has to go through
 * Art before it can be drawn. Art keeps no state between calls: a colour set in one row reaches
 * the next only because the rows are drawn in order on the same terminal.
 */
#include "oracle/screen_texts.h"

#include <sstream>

std::string Art(const std::string& tokens) {
  std::istringstream in(tokens);
  std::string out;
  std::string token;
  while (in >> token) {
    // A code is copied before any number is looked for, so "|04" keeps its zero and the bar never
    // reaches stoi, which would throw on it.
    if (token[0] == '|') {
      out += token;
      continue;
    }
    int count = 1;
    // The count is split off first so that a bare number or the word is left: "223x2" gives 2 and
    // "223", "blankx47" gives 47 and "blank". The word has no x of its own, so the first x found
    // belongs to the suffix.
    const size_t x = token.find('x');
    if (x != std::string::npos) {
      count = std::stoi(token.substr(x + 1));
      token.resize(x);
    }
    const char ch = token == "blank" ? ' ' : static_cast<char>(std::stoi(token));
    out += std::string(static_cast<size_t>(count), ch);
  }
  return out;
}

// Every row expands to 79 cells, codes not counted: the second is 1 + 77 + 1. A row without a
// code, such as the fourth, takes the colours left by the row before it, so a changed or moved
// code also recolours the rows below.
const char* const kFrameRows[kFrameRowCount] = {
    "|12 |16 220x2 |04 220 |12 220 |04 220x2 blank 220x3 blank 220x2 blank 220 blank |08 220 "
    "blankx47 220 blank |04 220 blank 220x2 blank 220x3 blank 220 |12 220 |04 220 |12 220",
    "|20 178 |16 blankx77 |20 178",
    "|04 |16 178 blankx77 178",
    "177 blankx77 177",
    "176 blankx77 176",
    "blankx79",
    "blankx79",
    "blankx79",
    "blankx79",
    "blankx79",
    "blankx79",
    "blankx79",
    "blankx79",
    "blankx79",
    "blankx79",
    "|08 176 blankx77 176",
    "176 blankx77 176",
    "|04 176 blankx77 176",
    "177 blankx77 177",
    "178 blankx77 178",
    "|12 |20 178 |16 blankx77 |20 178",
    "|16 223x2 |04 223 |12 223 |04 223x2 blank 223x3 blank 223x2 blank 223 blank |08 223 "
    "blankx47 223 blank |04 223 blank 223x2 blank 223x3 blank 223 |12 223 |04 223 |12 223",
};

// The two halves of a row have no blank where they meet. Row 4 ends its first half in "222" and
// begins the second with "|16"; glued together as notation they would be one token, which stoi
// reads as 222, losing the code.
const LogoRow kLogoRows[kLogoRowCount] = {
    {3, "|16 blankx21 |04 178 177 176 blankx17 |12 |20 178 177 176 |16 blankx27 |15 220x2 |08 220",
     ""},
    {4,
     "blankx9 |04 219x3 223 |12 |20 176 177 178 |16 blank |04 219x3 223 219 178 177 blank |12 |20 "
     "178 177 176 |04 |16 223 178 177 176 blank 219x3 223 |12 |20 176 177 178 |16 blank |20 177 "
     "176 |04 |16 219x4 |12 |20 222",
     "|16 blankx4 |04 219x3 223 219x2 223 178 177 176 blank 176 177 178 223 219x2 |12 |20 222 |16 "
     "blank |15 219 |07 219 |08 219"},
    {5,
     "blankx9 |04 223x3 blank 219 |12 |20 176 177 |16 blank |04 219x3 blank 219x2 178 blank |12 "
     "|20 177 176 |04 |16 219 blank 219 178 177 blank 219x3 blank 219 |12 |20 176 177 |16 blank "
     "|20 176 |04",
     "|16 219x2 blankx8 219x3 blank 219x2 blank 219 178 177 blank 177 178 219 blank 223x3 blank "
     "|15 219 |07 219 |08 219"},
    {6,
     "blankx9 |04 178 219x2 223 219x2 |12 |20 176 |16 blank |20 176 |04 |16 219x2 blank 219x2 |12 "
     "|20 222 |16 blank |20 176 |04 |16 219x2 blank 219x2 178 blank 178 219x2 220 219x2 |12 |20 "
     "176",
     "|16 blank |04 219x3 blank 219x2 178 blankx4 178 219x2 blank 219x2 blank 219x2 178 blank 178 "
     "219x5 |12 |20 222 |16 blank |15 219 |07 219 |08 219"},
    {7,
     "blankx9 |04 177 178 219 blank 219x2 |12 |20 222 |16 blank |20 177 176 |04 |16 219 blank "
     "219x2 |12 |20 222 |16 blank |04 219x3 blank 219x2 |12 |20 222 |16 blank |04 177 178 219 "
     "blankx5 219x3 blank 219 178 177 blankx4 177 178 219 blank 219x2 blank 219x2 |12 |20 222",
     "|16 blank |04 219x3 blank 220x3 blank |08 223x3"},
    {8,
     "blankx9 |04 176 177 178 220 219x2 |12 |20 222 |16 blank |20 178 177 176 |04 |16 220 219x2 "
     "|12 |20 222 |16 blank |04 219x3 220 219x2 |12 |20 222 |16 blank |04 176 177 178 blankx5 "
     "219x3 220 178 177 176 blankx4 176 177 178 blank 219x2 blank 219x2 |12 |20 222",
     "|16 blank |04 219x3 220 219x2 |12 |20 222 |16 blank |15 |23 219 223 |08 219 |16"},
};
