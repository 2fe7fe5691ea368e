// The expected pages of tests/fixtures/pages, held against what the sysop's
// terminal shows.
#pragma once
#include <string>

#include "e2e/sysop_view.h"
#include "oracle/page_file.h"

class CallerScreen;

using PageFixture = PageFile;

// Reads a page file; false when it cannot be read, is malformed, or holds
// other than its rows of its columns.
bool LoadPageFixture(const std::string& path, PageFixture* page);
// "" when the view shows the page (rows and columns the page holds, the
// spinner's cell and the cursor by the page's rules); else the first
// difference.
std::string PageDifference(const PageFixture& page, const SysopView& view);
// The same on a terminal smaller than the page: the view's row 1 shows page
// row top, and the view's rows above its last (the status line's) and its
// columns are held; the cursor's places move with the rows.
std::string PageDifference(const PageFixture& page, const SysopView& view, int top, int rows,
                           int cols);
// The adopt screen's page (a failed load is a test failure).
PageFixture AdoptPage();
// "" when a caller's screen shows the page: every character, the background
// of every cell and the foreground of every visible one (the spinner's cell
// may hold any of its glyphs); else the first few differences.
std::string CallerPageDifference(const PageFixture& page, const CallerScreen& screen);
