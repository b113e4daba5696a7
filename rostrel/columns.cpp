/*
 * Keeps a column's rows as a shared list of names, read either directly or through an array of
 * positions. setItems switches between the two modes and clamps the cursor again, while size and
 * item read through whichever mode is set. Marks are row numbers, and setItems leaves them as they
 * are.
 */
#include "rostrel/columns.h"

#include <utility>

namespace rostrel {

Column newColumn() { return Column(); }

void Column::setItems(std::vector<std::string> items) {
  setItems(std::make_shared<const std::vector<std::string>>(std::move(items)));
}

void Column::setItems(Names names) {
  names_ = std::move(names);
  order_.clear();
  inOrder_ = true;
  clampCursorAfterNewItems();
}

void Column::setItems(Names names, std::vector<uint32_t> order) {
  names_ = std::move(names);
  order_ = std::move(order);
  inOrder_ = false;
  clampCursorAfterNewItems();
}

void Column::clampCursorAfterNewItems() {
  const auto n = static_cast<int64_t>(size());
  // On an empty column the cursor is left untouched; otherwise it is pulled into 0..n-1.
  if (n > 0 && cursor >= n) cursor = n - 1;
  if (n > 0 && cursor < 0) cursor = 0;
}

size_t Column::size() const { return inOrder_ ? names_->size() : order_.size(); }

std::string_view Column::item(size_t i) const {
  return inOrder_ ? (*names_)[i] : (*names_)[order_[i]];
}

std::vector<std::string> Column::items() const {
  std::vector<std::string> out;
  out.reserve(size());
  for (size_t i = 0; i < size(); ++i) out.emplace_back(item(i));
  return out;
}

int64_t Column::len() const {
  const auto n = static_cast<int64_t>(size());
  return n == 0 ? 1 : n;
}

void Column::moveCursor(int64_t step) {
  cursor += step;
  if (cursor < 0) cursor = 0;
  // len() is at least 1, so on an empty column the cursor settles at 0.
  if (cursor >= len()) cursor = len() - 1;
}

void Column::toggleSelection() {
  if (cursor < 0 || cursor >= static_cast<int64_t>(size())) return;
  // erase returns 0 when the row was not marked, and then the row is marked instead.
  if (!selected.erase(cursor)) selected.insert(cursor);
}

bool Column::isSelected(int64_t row) const { return selected.count(row) > 0; }

std::vector<std::string> Column::getSelected() const {
  std::vector<std::string> out;
  for (const int64_t row : selected) {
    // Marks set before the rows were replaced may now be out of range, and those are skipped.
    if (row >= 0 && row < static_cast<int64_t>(size())) out.emplace_back(item(row));
  }
  return out;
}

}  // namespace rostrel
