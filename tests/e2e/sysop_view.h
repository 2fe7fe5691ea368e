// The sysop's terminal for end-to-end tests: libvterm fed the bytes the
// program writes to its terminal (UTF-8 glyphs, SGR colours, cursor moves),
// read back cell by cell in PC terms.
#pragma once
#include <cstdint>
#include <string>

struct VTerm;
struct VTermState;
struct VTermScreen;

struct SysopCell {
  uint32_t ch;  // Unicode; an empty cell reads as a blank
  int fore;     // PC colour 0-15, -1 when the cell holds no such colour
  int back;     // PC colour 0-7, likewise
  bool blink;
};

class SysopView {
 public:
  SysopView(int cols, int rows);
  ~SysopView();
  SysopView(const SysopView&) = delete;
  SysopView& operator=(const SysopView&) = delete;

  void Feed(const std::string& bytes);
  void Resize(int cols, int rows);
  // 1-based; off the screen reads as a blank with no colours.
  SysopCell CellAt(int col, int row) const;
  std::string RowUtf8(int row) const;
  bool Contains(const std::string& utf8) const;
  int CursorCol() const;
  int CursorRow() const;
  bool CursorVisible() const { return cursorVisible_; }
  int Rows() const { return rows_; }
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermState* state_;
  int cols_;
  int rows_;
  bool cursorVisible_ = true;
};
