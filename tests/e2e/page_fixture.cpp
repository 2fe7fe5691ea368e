/*
 * Holds a page file's grids of characters and attributes against a screen model, cell by cell, and
 * puts what differs into words. LoadPageFixture checks the shape of both grids, so the comparisons
 * can index them without bounds checks. The comparisons turn the page's CP437 bytes into Unicode
 * before they compare, count columns and rows from 1 where the grids count from 0, and return an
 * empty string for a match.
 */
#include "e2e/page_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>

#include "oracle/vterm_screen.h"
#include "util/cp437.h"

namespace {

// The attribute byte holds the foreground in bits 0-3, the background in bits 4-6 and blinking in
// bit 7: 0x5E is 14 on 5, and 0xDE is the same blinking.
bool CellMatches(const SysopCell& cell, int ch, int attr) {
  return cell.ch == Cp437ToUnicode(static_cast<uint8_t>(ch)) && cell.fore == (attr & 0x0F) &&
         cell.back == ((attr >> 4) & 0x07) && cell.blink == ((attr & 0x80) != 0);
}

std::string Describe(const SysopCell& cell) {
  std::ostringstream s;
  s << "U+" << std::hex << cell.ch << std::dec << " fore " << cell.fore << " back " << cell.back
    << (cell.blink ? " blinking" : "");
  return s.str();
}

}  // namespace

bool LoadPageFixture(const std::string& path, PageFixture* page) {
  if (!ReadPageFile(path, page) || page->cols <= 0 ||
      static_cast<int>(page->chars.size()) != page->rows ||
      static_cast<int>(page->attrs.size()) != page->rows) {
    return false;
  }
  // The row counts are known to be right here; each row's width is still to be held against cols.
  for (const auto* grid : {&page->chars, &page->attrs}) {
    for (const std::vector<uint8_t>& row : *grid) {
      if (static_cast<int>(row.size()) != page->cols) {
        return false;
      }
    }
  }
  return true;
}

std::string PageDifference(const PageFixture& page, const SysopView& view) {
  // The one row more than the page stands for the status line: with top 1 the last row compared is
  // then page.rows itself.
  return PageDifference(page, view, 1, page.rows + 1, page.cols);
}

std::string PageDifference(const PageFixture& page, const SysopView& view, int top, int rows,
                           int cols) {
  // With top 5 and 20 rows the last page row is 5 + 20 - 2 = 23, shown on view row 19; row 20 is
  // the status line's.
  const int last = std::min(page.rows, top + rows - 2);
  for (int row = top; row <= last; ++row) {
    for (int col = 1; col <= std::min(page.cols, cols); ++col) {
      const int ch = page.chars[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
      const int attr = page.attrs[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
      const SysopCell cell = view.CellAt(col, row - top + 1);
      if (CellMatches(cell, ch, attr)) {
        continue;
      }
      // The spinner may have stopped at another glyph than the page file holds, but it must still
      // have the spinner's own attribute.
      if (col == page.spinnerCol && row == page.spinnerRow) {
        bool spun = false;
        for (int glyph : {'\\', '|', '/', '-'}) {
          spun = spun || CellMatches(cell, glyph, page.spinnerAttr);
        }
        if (spun) {
          continue;
        }
      }
      std::ostringstream s;
      s << "cell " << col << "," << row << ": shows " << Describe(cell) << ", expected CP437 " << ch
        << " in attribute " << std::hex << attr << "\nrow: " << view.RowUtf8(row - top + 1);
      return s.str();
    }
  }
  // Reached only when all compared cells match. One of the listed places is enough; rows shift by
  // top, columns do not, as the view starts at the page's left edge.
  for (const auto& [col, row] : page.cursors) {
    if (view.CursorCol() == col && view.CursorRow() == row - top + 1) {
      return "";
    }
  }
  return "cursor at " + std::to_string(view.CursorCol()) + "," + std::to_string(view.CursorRow());
}

PageFixture AdoptPage() {
  PageFixture page;
  EXPECT_TRUE(LoadPageFixture(std::string(VRASKO_FIXTURES) + "/pages/adopt.page", &page));
  return page;
}

std::string CallerPageDifference(const PageFixture& page, const CallerScreen& screen) {
  static constexpr uint32_t kSpinner[] = {'\\', '|', '/', '-'};
  std::ostringstream out;
  int shown = 0;
  for (size_t r = 0; r < page.chars.size(); ++r) {
    for (size_t c = 0; c < page.chars[r].size(); ++c) {
      const int col = static_cast<int>(c) + 1;
      const int row = static_cast<int>(r) + 1;
      const CallerCell cell = screen.CellAt(col, row);
      if (col == page.spinnerCol && row == page.spinnerRow &&
          std::find(std::begin(kSpinner), std::end(kSpinner), cell.ch) != std::end(kSpinner)) {
        continue;
      }
      const uint32_t want = Cp437ToUnicode(static_cast<uint8_t>(page.chars[r][c]));
      const int fore = page.attrs[r][c] & 0x0F;
      const int back = (page.attrs[r][c] >> 4) & 0x07;
      // A blank shows no foreground, so a caller's screen may hold another one there.
      const bool visible = want != ' ';
      if (cell.ch != want || cell.back != back || (visible && cell.fore != fore)) {
        // The count goes on past the five cells described: with seven wrong, five are spelled out
        // and the end reads "7 cells differ".
        if (shown++ < 5) {
          out << "(" << col << "," << row << ") has U+" << std::hex << cell.ch << " " << std::dec
              << cell.fore << "/" << cell.back << ", page U+" << std::hex << want << " " << std::dec
              << fore << "/" << back << "; ";
        }
      }
    }
  }
  if (shown > 0) {
    out << shown << " cells differ";
  }
  return out.str();
}
