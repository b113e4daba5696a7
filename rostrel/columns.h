#ifndef ROSTREL_COLUMNS_H_
#define ROSTREL_COLUMNS_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rostrel {

// One list column: its rows, a cursor and the marked row numbers.
//
// The rows are either the column's own strings or positions into a shared
// list of names, so that re-ordering a library of a million names costs one
// array of positions and no string copies.
class Column {
 public:
  using Names = std::shared_ptr<const std::vector<std::string>>;

  // Makes `items` the rows.
  void setItems(std::vector<std::string> items);
  // Makes the rows the names in `names` at the positions in `order`, in that
  // order. Without an order the rows are all of `names`, in their order.
  void setItems(Names names);
  void setItems(Names names, std::vector<uint32_t> order);

  // The true number of rows.
  size_t size() const;
  // Row `i`, which must be below size().
  std::string_view item(size_t i) const;
  // A copy of every row, in order.
  std::vector<std::string> items() const;

  // The number of rows, but 1 for an empty column.
  int64_t len() const;
  void moveCursor(int64_t step);
  void toggleSelection();
  bool isSelected(int64_t row) const;
  // The rows that carry a mark, top to bottom.
  std::vector<std::string> getSelected() const;

  int64_t cursor = 0;
  std::set<int64_t> selected;  // row numbers, not items

 private:
  void clampCursorAfterNewItems();

  Names names_ = std::make_shared<const std::vector<std::string>>();
  std::vector<uint32_t> order_;
  bool inOrder_ = true;  // rows are *names_ as they stand; order_ unused
};

Column newColumn();

}  // namespace rostrel

#endif  // ROSTREL_COLUMNS_H_
