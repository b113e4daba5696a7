#pragma once

// The scanned names, prepared once so that every key typed into the search
// box can re-rank the whole list within a frame. The orders are exactly those
// of sortByLevenshtein and sortByJaccard (ranking.h):
//  - each name's stripped form and word set are computed once, here;
//  - ties break by name, so the names sorted once by bytes turn each ranking
//    into a stable counting pass over distances or score classes;
//  - distances come from bit-parallel kernels, one name per SIMD lane, and
//    both the kernels and the counting pass split across two cores.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rostrel/lane_blocks.h"

namespace rostrel {

class NameIndex {
 public:
  NameIndex() = default;
  // names in scan order.
  explicit NameIndex(std::vector<std::string> names);

  const std::vector<std::string>& names() const { return names_; }
  size_t size() const { return names_.size(); }

  // Positions into names(), in exactly the order sortByLevenshtein(names(),
  // query) / sortByJaccard(names(), query) give (query already trimmed).
  std::vector<uint32_t> OrderByLevenshtein(std::string_view query) const;
  std::vector<uint32_t> OrderByJaccard(std::string_view query) const;

 private:
  // Names are known inside by their rank in byte order.
  class CountingSort;
  void sortByBytes();
  void buildWords();

  std::vector<std::string> names_;
  std::vector<uint32_t> by_bytes_;  // rank -> position in names_
  LaneBlocks stripped_;             // stripped names, keyed by rank
  uint32_t max_stripped_ = 0;
  // Words: the sorted dictionary of every name's words; for each word, the
  // ranks of the names holding it (ascending); for each rank, how many
  // distinct words its name has.
  std::vector<std::string> dictionary_;
  std::vector<uint32_t> posting_begin_;  // dictionary_.size() + 1 entries
  std::vector<uint32_t> postings_;
  std::vector<uint32_t> word_count_;
  uint32_t max_words_ = 0;
};

}  // namespace rostrel
