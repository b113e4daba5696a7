/*
 * Tests SearchBox as made by newSearchBox, together with trimSpace. The box has a text field, a
 * flag for whether it is open, and a history of committed queries with a browsing index. activate
 * opens it and clears the text. commit stores the trimmed text unless it is blank or repeats the
 * newest entry. prevHistory and nextHistory step through the history, wrapping at both ends.
 * update forwards keys to the field only while the box is open.
 */
#include "rostrel/search_box.h"

#include <gtest/gtest.h>

namespace rostrel {
namespace {

using History = std::vector<std::string>;

// The box is activated once, then each query is set and committed in turn. It is returned still
// open, with the last value in the field.
SearchBox boxWithHistory(const History& queries) {
  SearchBox box = newSearchBox();
  box.activate();
  for (const auto& q : queries) {
    box.input.SetValue(q);
    box.commit();
  }
  return box;
}

TEST(TrimSpace, UnicodeWhiteSpace) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"  x  ", "x"},
      {"\t\n\v\f\r a b \r\n", "a b"},
      {"\u00a0\u2003\u3000q\u2028\u0085", "q"},  // no-break, em and ideographic space, separators
      {"\u200bq\u200b", "\u200bq\u200b"},        // zero width space is not white space
      {"\xff x \xff", "\xff x \xff"},           // an invalid byte is not white space
  };
  for (const Case& c : cases) EXPECT_EQ(trimSpace(c.in), c.want) << c.in;
}

TEST(SearchBox, NewBoxIsClosedAndEmpty) {
  SearchBox box = newSearchBox();
  EXPECT_FALSE(box.active);
  EXPECT_FALSE(box.input.Focused());
  EXPECT_EQ(box.value(), "");
  EXPECT_EQ(box.input.Placeholder(), "search...");
  EXPECT_EQ(box.input.CharLimit(), 256);
  EXPECT_EQ(box.input.Width(), 60);
  EXPECT_EQ(box.input.Prompt(), "> ");
  // A fresh box's index is -1. Browsing with an empty history leaves both the index and the text
  // alone.
  EXPECT_EQ(box.historyIdx, -1);
  box.prevHistory();
  box.nextHistory();
  EXPECT_EQ(box.historyIdx, -1);
  EXPECT_EQ(box.value(), "");
}

TEST(SearchBox, BrowsingCyclesThroughHistory) {
  SearchBox box = boxWithHistory({"a", "b", "c"});
  EXPECT_EQ(box.history, (History{"a", "b", "c"}));
  // After commits the index is the history size: one past the newest entry.
  EXPECT_EQ(box.historyIdx, 3);

  box.activate();
  std::vector<std::string> shown;
  // prevHistory goes from newest to oldest, then wraps: from "a" the next step is "c" again.
  for (int i = 0; i < 4; ++i) {
    box.prevHistory();
    shown.push_back(box.value());
  }
  EXPECT_EQ(shown, (History{"c", "b", "a", "c"}));

  box.activate();
  // nextHistory steps toward newer entries and wraps to the oldest, so three steps from "a" land
  // on "a" again.
  box.nextHistory();
  EXPECT_EQ(box.value(), "a");
  box.nextHistory();
  box.nextHistory();
  box.nextHistory();
  EXPECT_EQ(box.value(), "a");  // after the newest comes the oldest again
}

TEST(SearchBox, CommitRules) {
  struct Case {
    const char* name;
    History commits;
    History want;
  };
  const Case cases[] = {
      {"trimmed", {"  x  "}, {"x"}},
      {"repeat of the newest is dropped", {"x", "x"}, {"x"}},
      {"only the newest is compared", {"x", "y", "x"}, {"x", "y", "x"}},
      {"comparison is exact", {"x", "X"}, {"x", "X"}},
      {"blank commits nothing", {"", "   ", "\t"}, {}},
  };
  for (const Case& c : cases) {
    SearchBox box = boxWithHistory(c.commits);
    EXPECT_EQ(box.history, c.want) << c.name;
    // With only blank commits the index is 0, not a fresh box's -1. Blank commits do not move it,
    // so the 0 comes from activating with an empty history.
    EXPECT_EQ(box.historyIdx, c.want.empty() ? 0 : static_cast<int64_t>(c.want.size())) << c.name;
  }
}

TEST(SearchBox, BlankCommitLeavesBrowsingPosition) {
  SearchBox box = boxWithHistory({"a", "b"});
  // Two steps back from index 2 reach index 0, on "a".
  box.prevHistory();
  box.prevHistory();
  ASSERT_EQ(box.historyIdx, 0);
  box.input.SetValue("  ");
  box.commit();
  EXPECT_EQ(box.historyIdx, 0);
  EXPECT_EQ(box.history, (History{"a", "b"}));
}

TEST(SearchBox, TextLifecycle) {
  SearchBox box = boxWithHistory({});
  box.input.SetValue(" q ");
  box.commit();
  EXPECT_EQ(box.value(), " q ");  // commit keeps the text
  box.deactivate();
  EXPECT_FALSE(box.active);
  EXPECT_FALSE(box.input.Focused());
  EXPECT_EQ(box.value(), " q ");  // so does deactivate
  box.activate();
  EXPECT_TRUE(box.active);
  EXPECT_TRUE(box.input.Focused());
  EXPECT_EQ(box.value(), "");  // activate clears it
}

// The insertion point is kept across browsing, but never past the end of the new entry.
TEST(SearchBox, BrowsingMovesTheInsertionPoint) {
  SearchBox box = boxWithHistory({"ab", "abcde", "x"});
  box.activate();
  box.nextHistory();  // from an empty field: to the end of "ab"
  EXPECT_EQ(box.value(), "ab");
  EXPECT_EQ(box.input.Position(), 2);
  box.nextHistory();  // "abcde": the insertion point stays after the second character
  EXPECT_EQ(box.value(), "abcde");
  EXPECT_EQ(box.input.Position(), 2);
  box.input.SetCursor(5);
  box.nextHistory();  // "x" is shorter: its end
  EXPECT_EQ(box.value(), "x");
  EXPECT_EQ(box.input.Position(), 1);
}

TEST(SearchBox, SetTextCleansAndCuts) {
  SearchBox box = boxWithHistory({});
  // Tabs and line breaks become spaces, and text beyond the 256 character limit is cut.
  box.input.SetValue("a\tb\nc");
  EXPECT_EQ(box.value(), "a b c");
  box.input.SetValue(std::string(300, 'z'));
  EXPECT_EQ(box.value(), std::string(256, 'z'));
}

TEST(SearchBox, UpdatePassesKeysToTheFieldOnlyWhileOpen) {
  SearchBox box = newSearchBox();
  // A closed box ignores keys. Once open, "backspace" works as an editing key rather than as text.
  box.update(tui::KeyMsg{"a"});
  EXPECT_EQ(box.value(), "");
  box.activate();
  box.update(tui::KeyMsg{"a"});
  box.update(tui::KeyMsg{"b"});
  box.update(tui::KeyMsg{"backspace"});
  EXPECT_EQ(box.value(), "a");
}

}  // namespace
}  // namespace rostrel
