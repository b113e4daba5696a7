#include <gtest/gtest.h>

#include <cstdlib>

#include "rostrel/main_screen.h"
#include "rostrel/tests/test_folder.h"

namespace rostrel {
namespace {

TEST(Truncate, CountsCharacters) {
  struct Case {
    std::string s;
    int64_t max;
    std::string want;
  };
  const std::string hundred(100, 'a');
  const Case cases[] = {
      {"abc", 0, ""},
      {"abc", -1, ""},
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},  // no room for "..."
      {"abcdef", 4, "a..."},
      {"abcdef", 6, "abcdef"},
      {hundred, 84, std::string(81, 'a') + "..."},
      {"äöüßé", 4, "ä..."},       // characters, not bytes
      {"äöüßé", 5, "äöüßé"},
      {"\xff\xfe" "abc", 4, "\xff..."},  // an invalid byte counts as one
      {"\xff\xfe" "abc", 5, "\xff\xfe" "abc"},
      {"日本語テキスト", 2, "日本"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncate(c.s, c.max), c.want) << c.s << " / " << c.max;
  }
}

TEST(Layout, WidthFromColumns) {
  struct Case {
    const char* columns;  // nullptr: unset
    int64_t total, builtW, leftW, lw, rw;
  };
  const Case cases[] = {
      {nullptr, 120, 30, 90, 84, 26},
      {"40", 120, 30, 90, 84, 26},
      {"abc", 120, 30, 90, 84, 26},
      {" 80", 120, 30, 90, 84, 26},
      {"80 ", 120, 30, 90, 84, 26},
      {"", 120, 30, 90, 84, 26},
      {"99999999999999999999", 120, 30, 90, 84, 26},  // out of range
      {"41", 41, 21, 20, 14, 17},
      {"+41", 41, 21, 20, 14, 17},
      {"+-41", 120, 30, 90, 84, 26},
      {"60", 60, 30, 30, 24, 26},
      {"200", 200, 30, 170, 164, 26},
      {"65535", 65535, 30, 65505, 65499, 26},
      {"2000000000", 65535, 30, 65505, 65499, 26},  // no terminal is this wide
  };
  for (const Case& c : cases) {
    TestFolder::setEnv("COLUMNS", c.columns);
    const Layout l = layoutFor(totalWidthFromEnv());
    const std::string label = c.columns == nullptr ? "unset" : c.columns;
    EXPECT_EQ(l.totalWidth, c.total) << label;
    EXPECT_EQ(l.builtW, c.builtW) << label;
    EXPECT_EQ(l.leftW, c.leftW) << label;
    EXPECT_EQ(l.lw, c.lw) << label;
    EXPECT_EQ(l.rw, c.rw) << label;
  }
  ::unsetenv("COLUMNS");
}

TEST(WindowStart, MovesByTheLeastAmount) {
  struct Case {
    int64_t top, cursor, rows, visible, want;
  };
  const Case cases[] = {
      {0, 0, 5, 10, 0},     // all rows fit
      {3, 4, 5, 5, 0},      // all rows fit, stale top
      {0, 9, 100, 10, 0},   // cursor inside
      {0, 10, 100, 10, 1},  // one below: one row down
      {5, 4, 100, 10, 4},   // one above: one row up
      {0, 99, 100, 10, 90}, // far below: cursor on the last line
      {50, 3, 100, 10, 3},  // far above: cursor on the first line
      {95, 95, 100, 10, 90},  // top past the end is pulled back
      {0, 0, 100, 1, 0},
      {0, 7, 100, 1, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windowStart(c.top, c.cursor, c.rows, c.visible), c.want)
        << c.top << " " << c.cursor << " " << c.rows << " " << c.visible;
  }
}

}  // namespace
}  // namespace rostrel
