#include "rostrel/name_index.h"

#include <algorithm>
#include <numeric>

#include "rostrel/ranking.h"
#include "rostrel/unicode_text.h"

namespace rostrel {

NameIndex::NameIndex(std::vector<std::string> names) : names_(std::move(names)) {}

std::vector<uint32_t> NameIndex::OrderByLevenshtein(std::string_view query) const {
  std::vector<uint32_t> order(names_.size());
  std::iota(order.begin(), order.end(), 0u);
  if (query.empty()) return order;
  const std::string qlower = lowerUtf8(query);
  std::vector<int64_t> d(names_.size());
  for (size_t i = 0; i < names_.size(); ++i) {
    d[i] = levenshtein(stripstring(names_[i]), qlower);
  }
  std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
    if (d[x] != d[y]) return d[x] < d[y];
    return names_[x] < names_[y];
  });
  return order;
}

std::vector<uint32_t> NameIndex::OrderByJaccard(std::string_view query) const {
  std::vector<uint32_t> order(names_.size());
  std::iota(order.begin(), order.end(), 0u);
  if (query.empty()) return order;
  const std::string q(query);
  std::vector<double> v(names_.size());
  for (size_t i = 0; i < names_.size(); ++i) v[i] = JaccardTokenSet(names_[i], q);
  std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
    if (v[x] != v[y]) return v[x] > v[y];
    return names_[x] < names_[y];
  });
  return order;
}

}  // namespace rostrel
