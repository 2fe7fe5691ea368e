// The expected-page files of tests/fixtures/pages (format in their README):
// a page (rows 1-24, the cursor's places, the spinner's cell) or a status
// row (row 25), as cells of CP437 characters and PC attributes.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct PageFile {
  int cols = 0;  // "page COLS ROWS"
  int rows = 0;
  int statusRow = 0;                         // "row N" of a status file
  std::vector<std::pair<int, int>> cursors;  // places the cursor may stand
  int spinnerCol = 0;
  int spinnerRow = 0;
  int spinnerAttr = -1;
  std::vector<std::vector<uint8_t>> chars;  // [row][col]
  std::vector<std::vector<uint8_t>> attrs;
};

// Reads the file as it stands; false when it cannot be opened, a line is not
// one of the format's, or a hex row has an odd length. Row counts and widths
// are left for the caller to hold against what it expects.
bool ReadPageFile(const std::string& path, PageFile* page);
