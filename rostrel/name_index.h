#pragma once

// The scanned names, prepared once so that every key typed into the search
// box can re-rank the whole list within a frame. The orders are exactly those
// of sortByLevenshtein and sortByJaccard (ranking.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rostrel {

class NameIndex {
 public:
  NameIndex() = default;
  // names in scan order; each name is stripped and split into words once.
  explicit NameIndex(std::vector<std::string> names);

  const std::vector<std::string>& names() const { return names_; }
  size_t size() const { return names_.size(); }

  // Positions into names(), in exactly the order sortByLevenshtein(names(),
  // query) / sortByJaccard(names(), query) give (query already trimmed).
  std::vector<uint32_t> OrderByLevenshtein(std::string_view query) const;
  std::vector<uint32_t> OrderByJaccard(std::string_view query) const;

 private:
  std::vector<std::string> names_;
};

}  // namespace rostrel
