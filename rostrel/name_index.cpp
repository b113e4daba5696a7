#include "rostrel/name_index.h"

#include <algorithm>
#include <barrier>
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

// Lets the parts of a job wait for each other between its phases.
class PhaseSync {
 public:
  explicit PhaseSync(std::ptrdiff_t parts) : barrier_(parts) {}
  void wait() { barrier_.arrive_and_wait(); }

 private:
  std::barrier<> barrier_;
};

// Runs work(part, parts, sync) for every part, on two cores when split is
// true and a second thread can be had. One thread per job: the phases of a
// job meet at sync.wait() instead of each starting threads of its own.
template <typename F>
void runParts(bool split, F&& work) {
  if (split && std::thread::hardware_concurrency() > 1) {
    PhaseSync sync(2);
    try {
      std::thread other([&work, &sync] { work(1, 2, sync); });
      work(0, 2, sync);
      other.join();
      return;
    } catch (const std::system_error&) {
      // No second thread: do it all here.
    }
  }
  PhaseSync sync(1);
  work(0, 1, sync);
}

// Per-thread work arrays, kept between calls: fresh multi-megabyte arrays
// on every key would cost page faults. Array 1 is all zero between calls.
std::vector<uint32_t>& scratch(size_t which, size_t n) {
  thread_local std::vector<uint32_t> buffers[2];
  buffers[which].resize(n);
  return buffers[which];
}

// [begin, end) of part p of n items cut in parts.
std::pair<size_t, size_t> partRange(size_t n, size_t p, size_t parts) {
  return {n * p / parts, n * (p + 1) / parts};
}

}  // namespace

NameIndex::NameIndex(std::vector<std::string> names) : names_(std::move(names)) {
  sortByBytes();
  const size_t n = names_.size();
  std::vector<std::string> stripped(n);
  runParts(n >= kSplitThreshold, [&](size_t part, size_t parts, PhaseSync&) {
    const auto [begin, end] = partRange(n, part, parts);
    for (size_t r = begin; r < end; ++r) stripped[r] = stripstring(names_[by_bytes_[r]]);
  });
  for (const std::string& s : stripped) {
    max_stripped_ = std::max(max_stripped_, static_cast<uint32_t>(s.size()));
  }
  stripped_ = LaneBlocks::build(std::vector<std::string_view>(stripped.begin(), stripped.end()));
  buildWords();
}

// Sorts on the first sixteen bytes first, the whole names only on a tie;
// the two halves on two cores, then merged.
void NameIndex::sortByBytes() {
  struct Keyed {
    uint64_t prefix[2];
    uint32_t position;
  };
  const size_t n = names_.size();
  std::vector<Keyed> keyed(n);
  for (size_t i = 0; i < n; ++i) {
    const std::string& s = names_[i];
    Keyed& k = keyed[i];
    k.position = static_cast<uint32_t>(i);
    for (size_t word = 0; word < 2; ++word) {
      uint64_t v = 0;
      for (size_t b = 8 * word; b < 8 * word + 8; ++b) {
        v = v << 8 | (b < s.size() ? static_cast<uint8_t>(s[b]) : 0);
      }
      k.prefix[word] = v;
    }
  }
  const auto less = [this](const Keyed& a, const Keyed& b) {
    if (a.prefix[0] != b.prefix[0]) return a.prefix[0] < b.prefix[0];
    if (a.prefix[1] != b.prefix[1]) return a.prefix[1] < b.prefix[1];
    return names_[a.position] < names_[b.position];
  };
  size_t middle = n;
  runParts(n >= kSplitThreshold, [&](size_t part, size_t parts, PhaseSync&) {
    const auto [begin, end] = partRange(n, part, parts);
    if (part == 1) middle = begin;
    std::sort(keyed.begin() + begin, keyed.begin() + end, less);
  });
  std::inplace_merge(keyed.begin(), keyed.begin() + middle, keyed.end(), less);
  by_bytes_.resize(n);
  for (size_t r = 0; r < n; ++r) by_bytes_[r] = keyed[r].position;
}

void NameIndex::buildWords() {
  // Number the words in order of first sight, then renumber them by the
  // sorted dictionary, which queries search.
  std::unordered_map<std::string, uint32_t> ids;
  std::vector<uint32_t> word_begin{0};
  std::vector<uint32_t> word_ids;
  word_begin.reserve(names_.size() + 1);
  word_count_.reserve(names_.size());
  std::vector<uint32_t> mine;
  std::string key;
  for (const uint32_t position : by_bytes_) {
    mine.clear();
    forEachWord(names_[position], [&](std::string_view w) {
      key.assign(w);
      const auto [it, added] = ids.try_emplace(key, static_cast<uint32_t>(ids.size()));
      mine.push_back(it->second);
    });
    std::sort(mine.begin(), mine.end());
    mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
    word_ids.insert(word_ids.end(), mine.begin(), mine.end());
    word_begin.push_back(static_cast<uint32_t>(word_ids.size()));
    word_count_.push_back(static_cast<uint32_t>(mine.size()));
    max_words_ = std::max(max_words_, static_cast<uint32_t>(mine.size()));
  }
  std::vector<std::string> first_seen(ids.size());
  for (auto& [word, id] : ids) first_seen[id] = word;
  ids = {};
  std::vector<uint32_t> sorted_ids(first_seen.size());
  std::iota(sorted_ids.begin(), sorted_ids.end(), 0u);
  std::sort(sorted_ids.begin(), sorted_ids.end(), [&](uint32_t a, uint32_t b) {
    return first_seen[a] < first_seen[b];
  });
  std::vector<uint32_t> renumber(first_seen.size());
  dictionary_.resize(first_seen.size());
  for (size_t i = 0; i < sorted_ids.size(); ++i) {
    renumber[sorted_ids[i]] = static_cast<uint32_t>(i);
    dictionary_[i] = std::move(first_seen[sorted_ids[i]]);
  }
  // Postings by counting: ranks are visited in order, so each list ascends.
  posting_begin_.assign(dictionary_.size() + 1, 0);
  for (const uint32_t id : word_ids) ++posting_begin_[renumber[id] + 1];
  std::partial_sum(posting_begin_.begin(), posting_begin_.end(), posting_begin_.begin());
  postings_.resize(word_ids.size());
  std::vector<uint32_t> next(posting_begin_.begin(), posting_begin_.end() - 1);
  for (size_t r = 0; r < by_bytes_.size(); ++r) {
    for (uint32_t k = word_begin[r]; k < word_begin[r + 1]; ++k) {
      postings_[next[renumber[word_ids[k]]]++] = static_cast<uint32_t>(r);
    }
  }
}

// A stable counting sort of the ranks by key (equal keys keep byte order),
// run by the parts of a job in step. Each part works its ranks as kWays
// interleaved runs with counters of their own: one run alone would wait on
// each counter update before the next when keys repeat, as they mostly do.
class NameIndex::CountingSort {
 public:
  static constexpr size_t kWays = 4;

  CountingSort(const std::vector<uint32_t>& key_by_rank,
               const std::vector<uint32_t>& by_bytes, uint32_t max_key)
      : key_(key_by_rank), by_bytes_(by_bytes), buckets_(size_t{max_key} + 1),
        out_(key_by_rank.size()) {}

  void run(size_t part, size_t parts, PhaseSync& sync) {
    const auto [begin, end] = partRange(key_.size(), part, parts);
    Runs runs;
    for (size_t w = 0; w < kWays; ++w) {
      const auto [b, e] = partRange(end - begin, w, kWays);
      runs.first[w] = begin + b;
      runs.last[w] = begin + e;
      counts_[part * kWays + w].assign(buckets_, 0);
      runs.count[w] = counts_[part * kWays + w].data();
    }
    runs.forEach([this](uint32_t* count, size_t r) { ++count[key_[r]]; });
    sync.wait();
    if (part == 0) {
      // Bucket by bucket, the runs in rank order.
      uint32_t next = 0;
      for (size_t k = 0; k < buckets_; ++k) {
        for (size_t run = 0; run < parts * kWays; ++run) {
          const uint32_t c = counts_[run][k];
          counts_[run][k] = next;
          next += c;
        }
      }
    }
    sync.wait();
    runs.forEach([this](uint32_t* start, size_t r) { out_[start[key_[r]]++] = by_bytes_[r]; });
  }

  std::vector<uint32_t> take() { return std::move(out_); }

 private:
  // The runs of one part, visited side by side.
  struct Runs {
    size_t first[kWays];
    size_t last[kWays];
    uint32_t* count[kWays];

    template <typename F>
    void forEach(F&& f) const {
      size_t common = last[0] - first[0];
      for (size_t w = 1; w < kWays; ++w) common = std::min(common, last[w] - first[w]);
      for (size_t i = 0; i < common; ++i) {
        for (size_t w = 0; w < kWays; ++w) f(count[w], first[w] + i);
      }
      for (size_t w = 0; w < kWays; ++w) {
        for (size_t r = first[w] + common; r < last[w]; ++r) f(count[w], r);
      }
    }
  };

  const std::vector<uint32_t>& key_;
  const std::vector<uint32_t>& by_bytes_;
  const size_t buckets_;
  std::vector<uint32_t> counts_[2 * kWays];
  std::vector<uint32_t> out_;
};

std::vector<uint32_t> NameIndex::OrderByLevenshtein(std::string_view query) const {
  if (query.empty()) {
    std::vector<uint32_t> order(names_.size());
    std::iota(order.begin(), order.end(), 0u);
    return order;
  }
  const std::string pattern = lowerUtf8(query);
  const DistanceKernel kernel = chooseDistanceKernel(pattern);
  std::vector<uint32_t>& dist = scratch(0, names_.size());
  const size_t blocks = stripped_.blocks.size();
  // Cut the blocks where half of the bytes lie.
  const size_t total = stripped_.bytesIn(0, blocks);
  size_t cut = 0;
  for (size_t seen = 0; cut < blocks && 2 * seen < total; ++cut) {
    seen += stripped_.blocks[cut].length * LaneBlocks::kLanes;
  }
  // A distance never exceeds the longer of the two lengths.
  const uint32_t max_key =
      std::max(max_stripped_, static_cast<uint32_t>(pattern.size()));
  CountingSort sort(dist, by_bytes_, max_key);
  runParts(names_.size() >= kSplitThreshold,
           [&](size_t part, size_t parts, PhaseSync& sync) {
             const size_t begin = parts == 1 || part == 0 ? 0 : cut;
             const size_t end = parts == 2 && part == 0 ? cut : blocks;
             kernel(stripped_, begin, end, pattern, dist.data());
             sync.wait();
             sort.run(part, parts, sync);
           });
  return sort.take();
}

std::vector<uint32_t> NameIndex::OrderByJaccard(std::string_view query) const {
  if (query.empty()) {
    std::vector<uint32_t> order(names_.size());
    std::iota(order.begin(), order.end(), 0u);
    return order;
  }
  const std::set<std::string> words = tokenize(std::string(query));
  const size_t n = names_.size();
  // The postings of the query's words that some name holds.
  std::vector<std::pair<uint32_t, uint32_t>> lists;
  for (const std::string& w : words) {
    const auto it = std::lower_bound(dictionary_.begin(), dictionary_.end(), w);
    if (it == dictionary_.end() || *it != w) continue;
    const size_t id = static_cast<size_t>(it - dictionary_.begin());
    lists.emplace_back(posting_begin_[id], posting_begin_[id + 1]);
  }
  const size_t known = lists.size();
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

  // How many of the query's words each name holds: counted for the names
  // in the postings only, and set back to zero before returning.
  std::vector<uint32_t>& shared = scratch(1, n);
  for (const auto& [first, last] : lists) {
    for (uint32_t k = first; k < last; ++k) ++shared[postings_[k]];
  }
  std::vector<uint32_t>& key = scratch(0, n);
  CountingSort sort(key, by_bytes_, static_cast<uint32_t>(distinct.size() - 1));
  runParts(n >= kSplitThreshold, [&](size_t part, size_t parts, PhaseSync& sync) {
    const auto [begin, end] = partRange(n, part, parts);
    if (words.empty()) {
      // Only a name without words scores (1.0).
      for (size_t r = begin; r < end; ++r) key[r] = score_rank[word_count_[r] * columns];
    } else {
      // A name that shares no word scores 0, whatever its words.
      std::fill(key.begin() + begin, key.begin() + end, score_rank[0]);
    }
    sync.wait();
    if (part == 0) {
      for (const auto& [first, last] : lists) {
        for (uint32_t k = first; k < last; ++k) {
          const uint32_t r = postings_[k];
          key[r] = score_rank[word_count_[r] * columns + shared[r]];
        }
      }
    }
    sync.wait();
    sort.run(part, parts, sync);
  });
  for (const auto& [first, last] : lists) {
    for (uint32_t k = first; k < last; ++k) shared[postings_[k]] = 0;
  }
  return sort.take();
}

}  // namespace rostrel
