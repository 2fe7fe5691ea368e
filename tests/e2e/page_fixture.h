// The expected pages of tests/fixtures/pages, held against what the sysop's
// terminal shows.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "e2e/sysop_view.h"

struct PageFixture {
  int cols = 0;
  int rows = 0;
  std::vector<std::pair<int, int>> cursors;  // places the cursor may stand
  int spinnerCol = 0;
  int spinnerRow = 0;
  int spinnerAttr = -1;
  std::vector<std::vector<int>> chars;  // [row][col], CP437
  std::vector<std::vector<int>> attrs;  // PC attributes
};

// Reads a page file; false when it cannot be read or is malformed.
bool LoadPageFixture(const std::string& path, PageFixture* page);
// "" when the view shows the page (rows and columns the page holds, the
// spinner's cell and the cursor by the page's rules); else the first
// difference.
std::string PageDifference(const PageFixture& page, const SysopView& view);
