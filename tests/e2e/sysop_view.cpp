/*
 * Runs the program's terminal bytes through a libvterm screen and answers questions about the
 * result: Feed and Resize change the emulated terminal, while text searches go through RowUtf8
 * down to CellAt, which turns each cell into PC terms.
 */
#include "e2e/sysop_view.h"

#include <vterm.h>

#include "oracle/vterm_cells.h"

namespace {

// libvterm reports cursor visibility only as a property change, so the view keeps the last value;
// the user pointer is the SysopView given at registration.
int OnSetTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    static_cast<SysopView*>(user)->SetCursorVisible(value->boolean != 0);
  }
  return 1;
}

const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, nullptr, OnSetTermProp, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

SysopView::SysopView(int cols, int rows) : cols_(cols), rows_(rows) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  // Registered before the reset, so that properties the reset sets are reported too. libvterm
  // keeps this pointer, so the object must stay at its address.
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

SysopView::~SysopView() {
  // Frees the screen and state as well; both belong to the VTerm.
  vterm_free(vt_);
}

void SysopView::Feed(const std::string& bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void SysopView::Resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  vterm_set_size(vt_, rows, cols);
}

SysopCell SysopView::CellAt(int col, int row) const {
  if (col < 1 || col > cols_ || row < 1 || row > rows_) {
    return SysopCell{' ', -1, -1, false};
  }
  VTermScreenCell cell;
  // libvterm counts from 0: column 80 of row 25 is {24, 79}.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  const PcColours colours = PcColoursOf(cell);
  return SysopCell{CharOf(cell), colours.fore, colours.back, cell.attrs.blink != 0};
}

std::string SysopView::RowUtf8(int row) const {
  std::string out;
  for (int col = 1; col <= cols_; ++col) {
    AppendUtf8(out, CellAt(col, row).ch);
  }
  return out;
}

bool SysopView::Contains(const std::string& utf8) const {
  for (int row = 1; row <= rows_; ++row) {
    // Rows are searched one by one, so text wrapped across two rows is not found.
    if (RowUtf8(row).find(utf8) != std::string::npos) {
      return true;
    }
  }
  return false;
}

int SysopView::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return pos.col + 1;
}

int SysopView::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return pos.row + 1;
}
