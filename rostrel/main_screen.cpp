#include "rostrel/main_screen.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <utility>
#include <variant>

#include "rostrel/scanner.h"
#include "rostrel/unicode_text.h"

namespace rostrel {
namespace {

constexpr int64_t kDefaultWidth = 120;
constexpr int64_t kMaxWidth = 65535;  // the widest a terminal can report
constexpr const char* kSearchHint = "(type to narrow results, Enter to apply, Esc to cancel)\n\n";
constexpr const char* kFooterSearching =
    "\n ↑/↓ to move, space/enter to toggle selection, q to quit, s to search.\n";
constexpr const char* kFooter =
    "\n ↑/↓ to move, space/enter to toggle selection, q to quit, s to search, e to edit base dir.\n";

// Lines of a frame besides the rows: title, header, the blank line and the
// footer, and the empty line after the footer's line feed, which the run loop
// counts as a line of the frame.
constexpr int64_t kFixedLines = 5;
// The search field, its hint and a blank line.
constexpr int64_t kSearchLines = 3;

// Byte length of the character at s[i]; an invalid byte is a character.
size_t charBytes(std::string_view s, size_t i) {
  if (static_cast<unsigned char>(s[i]) < 0x80) return 1;
  return decodeUtf8(s.substr(i)).length;
}

// Characters in s, counting up to `limit` and stopping there; the byte length
// of those characters in *bytes.
int64_t countChars(std::string_view s, int64_t limit, size_t* bytes) {
  int64_t count = 0;
  size_t i = 0;
  while (i < s.size() && count < limit) {
    i += charBytes(s, i);
    ++count;
  }
  *bytes = i;
  return count;
}

// Appends s left-aligned in a field of `width` characters ("%-*s").
void appendPadded(std::string& out, std::string_view s, int64_t width) {
  out += s;
  size_t bytes = 0;
  const int64_t chars = countChars(s, width, &bytes);
  if (chars < width) out.append(static_cast<size_t>(width - chars), ' ');
}

// A file name drawn as it stands could carry escape sequences or line breaks
// to the terminal; each control character (C0, DEL, C1) is drawn as "?", one
// character for one, so widths stay as counted.
std::string printable(std::string s) {
  std::string out;
  bool changed = false;
  for (size_t i = 0; i < s.size();) {
    const auto byte = static_cast<unsigned char>(s[i]);
    const size_t n = charBytes(s, i);
    const bool c1 = n == 2 && byte == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0;
    if (byte < 0x20 || byte == 0x7F || c1) {
      out += '?';
      changed = true;
    } else {
      out.append(s, i, n);
    }
    i += n;
  }
  return changed ? out : s;
}

// A decimal integer within 64 bits: an optional sign, then digits only.
bool parseDecimal(std::string_view s, int64_t* value) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return false;
  const auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), *value);
  return err == std::errc() && end == s.data() + s.size();
}

}  // namespace

int64_t totalWidthFromEnv() {
  const char* env = std::getenv("COLUMNS");
  int64_t value = 0;
  if (env == nullptr || !parseDecimal(env, &value) || value <= 40) return kDefaultWidth;
  // No terminal is wider than its size record can say (16 bits); a larger value would
  // only make every padded row gigabytes long and exhaust memory.
  return std::min<int64_t>(value, kMaxWidth);
}

Layout layoutFor(int64_t totalWidth) {
  Layout l{};
  l.totalWidth = totalWidth;
  l.builtW = std::min<int64_t>(totalWidth - 20, 30);
  l.leftW = totalWidth - l.builtW;
  l.lw = l.leftW - 6;
  l.rw = l.builtW - 4;
  return l;
}

std::string truncate(std::string_view s, int64_t max) {
  if (max <= 0) return "";
  size_t bytes = 0;
  if (countChars(s, max + 1, &bytes) <= max) return std::string(s);
  if (max > 3) {
    countChars(s, max - 3, &bytes);
    return std::string(s.substr(0, bytes)) + "...";
  }
  countChars(s, max, &bytes);
  return std::string(s.substr(0, bytes));
}

int64_t windowStart(int64_t top, int64_t cursor, int64_t rows, int64_t visible) {
  if (visible <= 0 || rows <= visible) return 0;
  top = std::clamp<int64_t>(top, 0, rows - visible);
  if (cursor < top) return std::max<int64_t>(cursor, 0);
  if (cursor >= top + visible) return std::min(cursor - visible + 1, rows - visible);
  return top;
}

MainScreen newMainScreenWithNames(std::string baseDir, std::vector<std::string> scanned,
                                  tui::WindowSizeMsg size) {
  MainScreen screen;
  screen.baseDir = std::move(baseDir);
  screen.index = std::make_shared<const NameIndex>(std::move(scanned));
  screen.scannedColumn.setItems(Column::Names(screen.index, &screen.index->names()));
  screen.size = size;
  return screen;
}

MainScreen newMainScreen(std::string baseDir, tui::WindowSizeMsg size) {
  std::vector<std::string> scanned = scanMedia(baseDir);
  return newMainScreenWithNames(std::move(baseDir), std::move(scanned), size);
}

void MainScreen::showScanOrder() {
  scannedColumn.setItems(Column::Names(index, &index->names()));
}

void MainScreen::rankLive() {
  const std::string text = search.value();
  const std::string_view query = trimSpace(text);
  if (query.empty()) {
    showScanOrder();
    return;
  }
  scannedColumn.setItems(Column::Names(index, &index->names()), index->OrderByLevenshtein(query));
}

tui::Cmd MainScreen::update(const tui::Msg& msg) {
  if (const auto* resized = std::get_if<tui::WindowSizeMsg>(&msg)) size = *resized;
  tui::Cmd cmd;
  if (search.active) {
    cmd = handleSearchMode(msg);
  } else if (const auto* key = std::get_if<tui::KeyMsg>(&msg)) {
    handleKey(key->name);
  }
  followCursor();
  return cmd;
}

void MainScreen::handleKey(const std::string& key) {
  if (key == " " || key == "enter") {
    activeCol().toggleSelection();
  } else if (key == "h" || key == "left") {
    if (activeColumn > 0) --activeColumn;
  } else if (key == "k" || key == "up") {
    activeCol().moveCursor(-1);
  } else if (key == "j" || key == "down") {
    activeCol().moveCursor(+1);
  } else if (key == "s") {
    search.activate();
  }
}

tui::Cmd MainScreen::handleSearchMode(const tui::Msg& msg) {
  tui::Cmd cmd = search.update(msg);
  const auto* key = std::get_if<tui::KeyMsg>(&msg);
  if (key == nullptr) return cmd;
  const std::string& name = key->name;
  if (name == "j" || name == "down") {
    search.nextHistory();
  } else if (name == "k" || name == "up") {
    search.prevHistory();
  } else if (name == "esc") {
    search.deactivate();
  } else if (name == "enter") {
    search.commit();
    const std::string text = search.value();
    const std::string_view query = trimSpace(text);
    if (query.empty()) {
      showScanOrder();  // what the word-overlap ranking gives for no query
    } else {
      scannedColumn.setItems(Column::Names(index, &index->names()), index->OrderByJaccard(query));
    }
    search.deactivate();
  } else {
    rankLive();
  }
  return cmd;
}

int64_t MainScreen::rowCount() const { return std::max(scannedColumn.len(), plannedColumn.len()); }

int64_t MainScreen::visibleRows() const {
  const int64_t rows = rowCount();
  if (size.height <= 0) return rows;
  const int64_t fixed = kFixedLines + (search.active ? kSearchLines : 0);
  return std::clamp<int64_t>(size.height - fixed, 1, rows);
}

void MainScreen::followCursor() {
  top = windowStart(top, activeCol().cursor, rowCount(), visibleRows());
}

std::string MainScreen::view() const {
  const Layout l = layoutFor(totalWidthFromEnv());
  std::string out = "Rostrel — base dir: " + baseDir + "\n";
  appendPadded(out, "Search", l.leftW);
  out += ' ';
  appendPadded(out, "Built so far", l.builtW);
  out += '\n';
  if (search.active) {
    out += search.input.View();
    out += '\n';
    out += kSearchHint;
  }

  const int64_t rows = rowCount();
  const int64_t visible = visibleRows();
  const int64_t first = windowStart(top, activeCol().cursor, rows, visible);
  const auto leftCount = static_cast<int64_t>(scannedColumn.size());
  const auto rightCount = static_cast<int64_t>(plannedColumn.size());
  for (int64_t i = first; i < first + visible; ++i) {
    out += (activeColumn == 0 && i == scannedColumn.cursor) ? ">" : " ";
    out += scannedColumn.isSelected(i) ? " [x] " : " [ ] ";
    appendPadded(out, i < leftCount ? printable(truncate(scannedColumn.item(static_cast<size_t>(i)), l.lw)) : "",
                 l.lw);
    out += (activeColumn == 1 && i == plannedColumn.cursor) ? " > " : "   ";
    appendPadded(out, i < rightCount ? printable(truncate(plannedColumn.item(static_cast<size_t>(i)), l.rw)) : "",
                 l.rw);
    out += '\n';
  }
  out += search.active ? kFooterSearching : kFooter;
  return out;
}

}  // namespace rostrel
