// A terminal emulator for tests: bytes in, screen rows out (libvterm).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace tui::testing {

class VtScreen {
 public:
  VtScreen(int rows, int cols);
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;
  ~VtScreen();

  void Feed(std::string_view bytes);
  void Resize(int rows, int cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // Row text with trailing blanks removed; a wide character appears once.
  std::string Row(int row) const;
  std::vector<std::string> Rows() const;
  // All rows joined by '\n', trailing blank rows dropped: handy in failure output.
  std::string Text() const;
  // Lines scrolled off the top so far.
  const std::vector<std::string>& scrollback() const { return scrollback_; }
  bool Reverse(int row, int col) const;
  // The 256-colour palette index of the cell's foreground, or -1 for the default.
  int ForegroundIndex(int row, int col) const;
  bool CursorVisible() const { return cursor_visible_; }
  int CursorRow() const;
  int CursorCol() const;

 private:
  static int OnPushLine(int cols, const void* cells, void* user);
  static int OnTermProp(int prop, const void* value, void* user);

  VTerm* vt_;
  VTermScreen* screen_;
  int rows_;
  int cols_;
  std::vector<std::string> scrollback_;
  bool cursor_visible_ = true;
};

}  // namespace tui::testing
