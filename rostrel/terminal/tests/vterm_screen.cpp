/*
 * Wraps libvterm as a test screen: bytes go in through vterm_input_write, and rows come out by
 * reading each cell and turning its code points back into UTF-8. Static callbacks, handed this as
 * their user pointer, collect lines pushed off the top into the scrollback and track whether the
 * cursor is shown. The object owns its VTerm and frees it on destruction.
 */
#include "rostrel/terminal/tests/vterm_screen.h"

#include <vterm.h>

#include "rostrel/terminal/utf8.h"

namespace tui::testing {
namespace {

// Right halves of wide characters are skipped so the character appears once, an empty cell counts
// as a space, and combining marks follow their base; trailing spaces are trimmed, so a blank row
// is "".
std::string CellsText(const VTermScreenCell* cells, int count) {
  std::string out;
  for (int c = 0; c < count; ++c) {
    const VTermScreenCell& cell = cells[c];
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide character
    if (cell.chars[0] == 0) {
      out += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      AppendUtf8(out, cell.chars[i]);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

VtScreen::VtScreen(int rows, int cols) : vt_(vterm_new(rows, cols)), rows_(rows), cols_(cols) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // One static callback table serves every screen; each screen tells them apart by registering its
  // own this as user data. Callbacks not set stay null.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks cb{};
    cb.sb_pushline = [](int cols, const VTermScreenCell* cells, void* user) {
      return OnPushLine(cols, cells, user);
    };
    cb.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      return OnTermProp(static_cast<int>(prop), value, user);
    };
    return cb;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Resets the screen after the callbacks are in place.
  vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() { vterm_free(vt_); }

int VtScreen::OnPushLine(int cols, const void* cells, void* user) {
  auto* self = static_cast<VtScreen*>(user);
  self->scrollback_.push_back(CellsText(static_cast<const VTermScreenCell*>(cells), cols));
  return 1;
}

int VtScreen::OnTermProp(int prop, const void* value, void* user) {
  auto* self = static_cast<VtScreen*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    self->cursor_visible_ = static_cast<const VTermValue*>(value)->boolean != 0;
  }
  return 1;
}

void VtScreen::Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

// The stored size is updated too, because Row and Rows read cols_ and rows_ rather than asking
// libvterm.
void VtScreen::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
}

std::string VtScreen::Row(int row) const {
  std::vector<VTermScreenCell> cells(static_cast<size_t>(cols_));
  for (int c = 0; c < cols_; ++c) vterm_screen_get_cell(screen_, VTermPos{row, c}, &cells[c]);
  return CellsText(cells.data(), cols_);
}

std::vector<std::string> VtScreen::Rows() const {
  std::vector<std::string> rows;
  for (int r = 0; r < rows_; ++r) rows.push_back(Row(r));
  return rows;
}

// Rows {"a", "", "b", "", ""} give "a\n\nb\n": inner blank rows stay, trailing ones go.
std::string VtScreen::Text() const {
  std::vector<std::string> rows = Rows();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string out;
  for (const std::string& row : rows) out += row + "\n";
  return out;
}

bool VtScreen::Reverse(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  return cell.attrs.reverse != 0;
}

int VtScreen::ForegroundIndex(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  // Both the default colour and a direct RGB colour give -1.
  if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) || !VTERM_COLOR_IS_INDEXED(&cell.fg)) return -1;
  return cell.fg.indexed.idx;
}

int VtScreen::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

int VtScreen::CursorCol() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

}  // namespace tui::testing
