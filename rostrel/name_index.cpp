#include "rostrel/name_index.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "rostrel/levenshtein_kernels.h"
#include "rostrel/ranking.h"
#include "rostrel/unicode_text.h"

namespace rostrel {
namespace {

// Below this many names a second thread costs more than it saves.
constexpr size_t kSplitThreshold = 1 << 14;

// Runs work(part, parts) for every part, on two cores when split is true and
// a second thread can be had.
template <typename F>
void runParts(bool split, F&& work) {
  if (split && std::thread::hardware_concurrency() > 1) {
    try {
      std::thread other([&work] { work(1, 2); });
      work(0, 2);
      other.join();
      return;
    } catch (const std::system_error&) {
      // No second thread: do it all here.
    }
  }
  work(0, 1);
}

// [begin, end) of part p of n items cut in parts.
std::pair<size_t, size_t> partRange(size_t n, size_t p, size_t parts) {
  return {n * p / parts, n * (p + 1) / parts};
}

}  // namespace

NameIndex::NameIndex(std::vector<std::string> names) : names_(std::move(names)) {
  by_bytes_.resize(names_.size());
  std::iota(by_bytes_.begin(), by_bytes_.end(), 0u);
  std::sort(by_bytes_.begin(), by_bytes_.end(),
            [this](uint32_t a, uint32_t b) { return names_[a] < names_[b]; });
  std::vector<std::string> stripped(names_.size());
  for (size_t r = 0; r < names_.size(); ++r) {
    stripped[r] = stripstring(names_[by_bytes_[r]]);
    max_stripped_ = std::max(max_stripped_, static_cast<uint32_t>(stripped[r].size()));
  }
  stripped_ = LaneBlocks::build(std::vector<std::string_view>(stripped.begin(), stripped.end()));
  buildWords();
}

void NameIndex::buildWords() {
  std::unordered_map<std::string, uint32_t> ids;
  std::vector<uint32_t> first_ids;
  word_begin_.reserve(names_.size() + 1);
  word_begin_.push_back(0);
  std::vector<uint32_t> mine;
  for (const uint32_t position : by_bytes_) {
    mine.clear();
    forEachWord(names_[position], [&](std::string_view w) {
      const auto [it, added] =
          ids.try_emplace(std::string(w), static_cast<uint32_t>(ids.size()));
      mine.push_back(it->second);
    });
    std::sort(mine.begin(), mine.end());
    mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
    word_ids_.insert(word_ids_.end(), mine.begin(), mine.end());
    word_begin_.push_back(static_cast<uint32_t>(word_ids_.size()));
    max_words_ = std::max(max_words_, static_cast<uint32_t>(mine.size()));
  }
  // Renumber by the sorted dictionary, which queries search.
  dictionary_.resize(ids.size());
  for (auto& [word, id] : ids) dictionary_[id] = word;
  std::vector<uint32_t> sorted_ids(dictionary_.size());
  std::iota(sorted_ids.begin(), sorted_ids.end(), 0u);
  std::sort(sorted_ids.begin(), sorted_ids.end(), [this](uint32_t a, uint32_t b) {
    return dictionary_[a] < dictionary_[b];
  });
  std::vector<uint32_t> renumber(dictionary_.size());
  std::vector<std::string> sorted_words(dictionary_.size());
  for (size_t i = 0; i < sorted_ids.size(); ++i) {
    renumber[sorted_ids[i]] = static_cast<uint32_t>(i);
    sorted_words[i] = std::move(dictionary_[sorted_ids[i]]);
  }
  dictionary_ = std::move(sorted_words);
  for (uint32_t& id : word_ids_) id = renumber[id];
  word_ids_.shrink_to_fit();
}

// Stable counting sort of the ranks by key: equal keys keep byte order.
std::vector<uint32_t> NameIndex::orderByKey(const std::vector<uint32_t>& key_by_rank,
                                            uint32_t max_key) const {
  const size_t n = key_by_rank.size();
  const size_t buckets = size_t{max_key} + 1;
  std::vector<uint32_t> out(n);
  std::vector<uint32_t> counts[2] = {std::vector<uint32_t>(buckets),
                                     std::vector<uint32_t>(buckets)};
  const bool split = n >= kSplitThreshold;
  runParts(split, [&](size_t part, size_t parts) {
    const auto [begin, end] = partRange(n, part, parts);
    uint32_t* count = counts[part].data();
    for (size_t r = begin; r < end; ++r) ++count[key_by_rank[r]];
  });
  // Bucket by bucket, the first part's names come first.
  uint32_t next = 0;
  for (size_t k = 0; k < buckets; ++k) {
    for (std::vector<uint32_t>& count : counts) {
      const uint32_t c = count[k];
      count[k] = next;
      next += c;
    }
  }
  runParts(split, [&](size_t part, size_t parts) {
    const auto [begin, end] = partRange(n, part, parts);
    uint32_t* start = counts[part].data();
    for (size_t r = begin; r < end; ++r) {
      out[start[key_by_rank[r]]++] = by_bytes_[r];
    }
  });
  return out;
}

std::vector<uint32_t> NameIndex::OrderByLevenshtein(std::string_view query) const {
  if (query.empty()) {
    std::vector<uint32_t> order(names_.size());
    std::iota(order.begin(), order.end(), 0u);
    return order;
  }
  const std::string pattern = lowerUtf8(query);
  const DistanceKernel kernel = chooseDistanceKernel(pattern);
  std::vector<uint32_t> dist(names_.size());
  const size_t blocks = stripped_.blocks.size();
  // Cut the blocks where half of the bytes lie.
  const size_t total = stripped_.bytesIn(0, blocks);
  size_t cut = 0;
  for (size_t seen = 0; cut < blocks && 2 * seen < total; ++cut) {
    seen += stripped_.blocks[cut].length * LaneBlocks::kLanes;
  }
  runParts(names_.size() >= kSplitThreshold, [&](size_t part, size_t parts) {
    const size_t begin = parts == 1 || part == 0 ? 0 : cut;
    const size_t end = parts == 2 && part == 0 ? cut : blocks;
    kernel(stripped_, begin, end, pattern, dist.data());
  });
  const uint32_t max_key =
      std::max(max_stripped_, static_cast<uint32_t>(pattern.size()));
  return orderByKey(dist, max_key);
}

std::vector<uint32_t> NameIndex::OrderByJaccard(std::string_view query) const {
  if (query.empty()) {
    std::vector<uint32_t> order(names_.size());
    std::iota(order.begin(), order.end(), 0u);
    return order;
  }
  const std::set<std::string> words = tokenize(std::string(query));
  std::vector<uint64_t> in_query(dictionary_.size() / 64 + 1, 0);
  size_t known = 0;
  for (const std::string& w : words) {
    const auto it = std::lower_bound(dictionary_.begin(), dictionary_.end(), w);
    if (it == dictionary_.end() || *it != w) continue;
    const size_t id = static_cast<size_t>(it - dictionary_.begin());
    in_query[id / 64] |= uint64_t{1} << (id % 64);
    ++known;
  }
  // No name shares a word with a non-empty query: all score 0.
  if (known == 0 && !words.empty()) return std::vector<uint32_t>(by_bytes_);

  // The score depends only on (words of the name, words shared); rank the
  // distinct scores, largest first.
  const size_t q = words.size();
  const size_t columns = known + 1;
  std::vector<double> score((size_t{max_words_} + 1) * columns);
  for (size_t t = 0; t <= max_words_; ++t) {
    for (size_t inter = 0; inter < columns; ++inter) {
      double v = 0.0;
      if (t == 0) {
        v = q == 0 ? 1.0 : 0.0;
      } else if (q > 0) {
        v = static_cast<double>(inter) / static_cast<double>(t + q - inter);
      }
      score[t * columns + inter] = v;
    }
  }
  std::vector<double> distinct = score;
  std::sort(distinct.begin(), distinct.end(), std::greater<>());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::vector<uint32_t> score_rank(score.size());
  for (size_t i = 0; i < score.size(); ++i) {
    score_rank[i] = static_cast<uint32_t>(
        std::lower_bound(distinct.begin(), distinct.end(), score[i], std::greater<>()) -
        distinct.begin());
  }

  const size_t n = names_.size();
  std::vector<uint32_t> key(n);
  runParts(n >= kSplitThreshold, [&](size_t part, size_t parts) {
    const auto [begin, end] = partRange(n, part, parts);
    for (size_t r = begin; r < end; ++r) {
      const uint32_t first = word_begin_[r];
      const uint32_t last = word_begin_[r + 1];
      uint32_t inter = 0;
      for (uint32_t k = first; k < last; ++k) {
        const uint32_t id = word_ids_[k];
        inter += static_cast<uint32_t>((in_query[id / 64] >> (id % 64)) & 1);
      }
      key[r] = score_rank[(last - first) * columns + inter];
    }
  });
  return orderByKey(key, static_cast<uint32_t>(distinct.size() - 1));
}

}  // namespace rostrel
