/*
 * Checks Column, a list of rows with a cursor and a set of marked row positions. The tests cover a
 * new column, how setItems clamps the cursor but keeps marks, and how moveCursor and
 * toggleSelection stay inside the rows. They also check rows given as positions into a shared name
 * list.
 */
#include "rostrel/columns.h"

#include <gtest/gtest.h>

#include <memory>

namespace rostrel {
namespace {

using Names = std::vector<std::string>;

TEST(Column, NewIsEmptyWithLenOne) {
  Column c = newColumn();
  EXPECT_EQ(c.size(), 0u);
  EXPECT_EQ(c.len(), 1);
  EXPECT_EQ(c.cursor, 0);
  EXPECT_TRUE(c.selected.empty());
}

TEST(Column, SetItemsClampsCursorAndKeepsMarks) {
  struct Case {
    int64_t cursor;
    Names items;
    int64_t want;
  };
  const Case cases[] = {
      {5, {"a", "b", "c"}, 2},  // past the end: last row
      {1, {"a", "b", "c"}, 1},  // inside: unchanged
      {-3, {"a"}, 0},           // negative: first row
      {7, {}, 7},               // an empty list leaves the cursor alone
      {-2, {}, -2},
  };
  for (const Case& c : cases) {
    Column col;
    col.cursor = c.cursor;
    // Mark 9 lies past the end of every item list here, which shows that setItems keeps marks even
    // when no row has them.
    col.selected = {0, 9};
    col.setItems(c.items);
    EXPECT_EQ(col.cursor, c.want) << "from " << c.cursor << " with " << c.items.size() << " items";
    EXPECT_EQ(col.selected, (std::set<int64_t>{0, 9}));
    EXPECT_EQ(col.items(), c.items);
  }
}

TEST(Column, MoveCursorStaysInRange) {
  struct Case {
    size_t n;
    int64_t from, step, want;
  };
  // {3, 0, +10, 2} shows that a large step stops at the last row instead of wrapping; with no
  // items the cursor stays at 0 in both directions.
  const Case cases[] = {
      {3, 0, -1, 0}, {3, 2, +1, 2}, {3, 0, +1, 1}, {3, 1, -1, 0},
      {3, 0, +10, 2}, {0, 0, +1, 0}, {0, 0, -1, 0},
  };
  for (const Case& c : cases) {
    Column col;
    col.setItems(Names(c.n, "x"));
    col.cursor = c.from;
    col.moveCursor(c.step);
    EXPECT_EQ(col.cursor, c.want) << c.n << " items, " << c.from << " + " << c.step;
  }
}

TEST(Column, ToggleSelectionOnlyOnRealRows) {
  Column col;
  col.toggleSelection();  // empty: nothing to mark
  EXPECT_TRUE(col.selected.empty());

  col.setItems({"a", "b", "c"});
  col.cursor = 2;
  col.toggleSelection();
  EXPECT_TRUE(col.isSelected(2));
  col.toggleSelection();
  EXPECT_FALSE(col.isSelected(2));
  // On a three-row list, cursor 3 is no row, so toggling marks nothing.
  col.cursor = 3;  // past the end
  col.toggleSelection();
  EXPECT_TRUE(col.selected.empty());
}

TEST(Column, RowsAsPositionsIntoSharedNames) {
  auto names = std::make_shared<const Names>(Names{"zero", "one", "two"});
  Column col;
  col.cursor = 2;
  col.selected = {1};
  // The positions {2, 0, 1} reorder the names: row 0 shows names[2] and row 1 shows names[0]. The
  // cursor and marks belong to rows, not names.
  col.setItems(names, {2, 0, 1});
  EXPECT_EQ(col.items(), (Names{"two", "zero", "one"}));
  EXPECT_EQ(col.item(1), "zero");
  EXPECT_EQ(col.getSelected(), (Names{"zero"}));  // the mark stays on row 1
  col.setItems(names);
  EXPECT_EQ(col.items(), (Names{"zero", "one", "two"}));
  // Without positions, row 1 is "one", so the same mark now selects a different name; the cursor
  // stays at 2.
  EXPECT_EQ(col.getSelected(), (Names{"one"}));
  EXPECT_EQ(col.cursor, 2);
}

}  // namespace
}  // namespace rostrel
