// The expected pages of tests/fixtures/pages, held against what the sysop's
// terminal shows.
#pragma once
#include <string>

#include "e2e/sysop_view.h"
#include "oracle/page_file.h"

using PageFixture = PageFile;

// Reads a page file; false when it cannot be read, is malformed, or holds
// other than its rows of its columns.
bool LoadPageFixture(const std::string& path, PageFixture* page);
// "" when the view shows the page (rows and columns the page holds, the
// spinner's cell and the cursor by the page's rules); else the first
// difference.
std::string PageDifference(const PageFixture& page, const SysopView& view);
