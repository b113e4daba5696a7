#ifndef ROSTREL_MAIN_SCREEN_H_
#define ROSTREL_MAIN_SCREEN_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rostrel/columns.h"
#include "rostrel/name_index.h"
#include "rostrel/search_box.h"
#include "rostrel/terminal/msg.h"

namespace rostrel {

// The widths of the two-column layout for a terminal `totalWidth` wide.
struct Layout {
  int64_t totalWidth;
  int64_t builtW;  // the right part
  int64_t leftW;   // the left part
  int64_t lw;      // a left item
  int64_t rw;      // a right item
};
Layout layoutFor(int64_t totalWidth);
// COLUMNS when it is a decimal integer above 40, else 120. Read at every call.
int64_t totalWidthFromEnv();

// `s` cut to `max` characters, the last three of them "..." when max > 3.
std::string truncate(std::string_view s, int64_t max);

// The first row to show of `rows` in a window of `visible`, moved from `top`
// by the least amount that keeps `cursor` inside it.
int64_t windowStart(int64_t top, int64_t cursor, int64_t rows, int64_t visible);

// The working screen: the scanned files on the left ("Search"), the planned
// ones on the right ("Built so far"), a cursor, marks and a search box.
struct MainScreen {
  tui::Cmd update(const tui::Msg& msg);
  std::string view() const;

  // The scan in the scanner's order; the input of every ranking.
  const std::vector<std::string>& allScanned() const { return index->names(); }
  Column& activeCol() { return activeColumn == 0 ? scannedColumn : plannedColumn; }
  const Column& activeCol() const { return activeColumn == 0 ? scannedColumn : plannedColumn; }

  std::string baseDir;
  Column scannedColumn;
  Column plannedColumn;
  int64_t activeColumn = 0;
  SearchBox search = newSearchBox();
  // The scan with each name's stripped form, computed once; rankings are
  // positions into it.
  std::shared_ptr<const NameIndex> index = std::make_shared<const NameIndex>();

  // The last terminal size told (0 = not known: every row is shown) and the
  // first row of the window of rows that follows the cursor.
  tui::WindowSizeMsg size{0, 0};
  int64_t top = 0;

 private:
  tui::Cmd handleSearchMode(const tui::Msg& msg);
  void handleKey(const std::string& key);
  void rankLive();
  void showScanOrder();
  int64_t rowCount() const;
  int64_t visibleRows() const;
  void followCursor();
};

// Scans `baseDir` and builds a screen over what it found.
MainScreen newMainScreen(std::string baseDir, tui::WindowSizeMsg size = {0, 0});
// Builds a screen over an already scanned list.
MainScreen newMainScreenWithNames(std::string baseDir, std::vector<std::string> scanned,
                                  tui::WindowSizeMsg size = {0, 0});

}  // namespace rostrel

#endif  // ROSTREL_MAIN_SCREEN_H_
