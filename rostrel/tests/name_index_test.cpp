// NameIndex and the distance kernels against the plain rankings, on random
// names with multi-byte characters and invalid UTF-8.

#include "rostrel/name_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rostrel/lane_blocks.h"
#include "rostrel/levenshtein_kernels.h"
#include "rostrel/ranking.h"

namespace rostrel {
namespace {

using Names = std::vector<std::string>;

// Pieces that names are made of: ASCII of both cases, separators, letters
// and numbers of several scripts, marks, symbols and broken UTF-8.
const char* const kPieces[] = {
    "a", "b", "c", "e", "m", "p", "4", "A", "B", "E", "M", "P", "0", "1", " ",
    ".", "_", "-", "/", "(", "é", "É", "ß", "ü", "Σ", "ς", "日", "本", "Ⅻ", "½",
    "\xE2\x84\xAA",       // KELVIN SIGN
    "\xC4\xB0",           // capital I with dot above
    "\xCC\x81",           // combining acute
    "😀", "\xEF\xBF\xBD", // a symbol, the replacement character
    "\xFF", "\xC3", "\x80", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80",
    ".mp4", ".mkv", "clip", "show", "ep1",
};

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}

  std::string name(size_t max_pieces) {
    std::string s;
    const size_t n = below(max_pieces + 1);
    for (size_t i = 0; i < n; ++i) s += kPieces[below(std::size(kPieces))];
    return s;
  }

  Names names(size_t n, size_t max_pieces) {
    Names out;
    for (size_t i = 0; i < n; ++i) {
      // Some duplicates, so that equal names meet in the order.
      if (!out.empty() && below(10) == 0) {
        out.push_back(out[below(out.size())]);
      } else {
        out.push_back(name(max_pieces));
      }
    }
    return out;
  }

  // A query: random text, or a piece of a name so that distances run low
  // and words are shared.
  std::string query(const Names& names) {
    if (!names.empty() && below(2) == 0) {
      const std::string& n = names[below(names.size())];
      const size_t from = below(n.size() + 1);
      return n.substr(from, below(n.size() - from + 1)) + (below(2) ? " " + name(3) : "");
    }
    return name(1 + below(40));
  }

  std::string bytes(size_t n) {
    std::string s(n, '\0');
    // Mostly a small alphabet, so that bytes match; sometimes any byte.
    for (char& c : s) {
      c = below(4) == 0 ? static_cast<char>(below(256)) : static_cast<char>('a' + below(6));
    }
    return s;
  }

  size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

 private:
  std::mt19937 rng_;
};

Names pick(const Names& names, const std::vector<uint32_t>& order) {
  Names out;
  for (uint32_t i : order) out.push_back(names.at(i));
  return out;
}

TEST(NameIndex, EmptyIndexAndEmptyQuery) {
  const NameIndex empty;
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_TRUE(empty.OrderByLevenshtein("x").empty());
  EXPECT_TRUE(empty.OrderByJaccard("x").empty());
  const NameIndex index(Names{"b", "a", "c"});
  EXPECT_EQ(index.names(), (Names{"b", "a", "c"}));
  EXPECT_EQ(index.OrderByLevenshtein(""), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(index.OrderByJaccard(""), (std::vector<uint32_t>{0, 1, 2}));
}

TEST(NameIndex, SameOrdersAsThePlainRankings) {
  Generator gen(20240601);
  for (int round = 0; round < 60; ++round) {
    const Names names = gen.names(gen.below(300), 1 + gen.below(25));
    const NameIndex index(names);
    for (int q = 0; q < 6; ++q) {
      const std::string query = gen.query(names);
      SCOPED_TRACE("round " + std::to_string(round) + " query '" + query + "'");
      EXPECT_EQ(pick(names, index.OrderByLevenshtein(query)),
                sortByLevenshtein(names, query));
      EXPECT_EQ(pick(names, index.OrderByJaccard(query)), sortByJaccard(names, query));
    }
  }
}

TEST(NameIndex, LongQueriesAndLongNames) {
  Generator gen(77);
  const Names names = gen.names(150, 60);
  const NameIndex index(names);
  for (size_t length : {31u, 32u, 33u, 63u, 64u, 65u, 130u}) {
    std::string query = gen.name(length);
    query.resize(std::min(query.size(), length));
    SCOPED_TRACE("query '" + query + "'");
    EXPECT_EQ(pick(names, index.OrderByLevenshtein(query)),
              sortByLevenshtein(names, query));
  }
}

// Enough names for the work to be split over two threads.
TEST(NameIndex, SameOrdersWhenSplitOverTwoThreads) {
  Generator gen(4242);
  const Names names = gen.names(20000, 8);
  const NameIndex index(names);
  // The last two have no words: only names without words score.
  for (const std::string query : {"clip", "ep1 show", "é4", "mp4 mkv a", "--", "\xFF"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(pick(names, index.OrderByLevenshtein(query)),
              sortByLevenshtein(names, query));
    EXPECT_EQ(pick(names, index.OrderByJaccard(query)), sortByJaccard(names, query));
  }
}

// Every kernel this CPU runs gives levenshtein()'s distances for arbitrary
// bytes, for every pattern length it takes.
TEST(DistanceKernels, MatchThePlainDistance) {
  struct Kernel {
    const char* name;
    bool usable;
    DistanceKernel run;
    bool (*fits)(std::string_view);
  };
  const Kernel kernels[] = {
      {"portable", true, distancesPortable, [](std::string_view) { return true; }},
      {"avx2", avx2Supported(), distancesAvx2, avx2Fits},
      {"avx512", avx512Supported(), distancesAvx512, avx512Fits},
  };
  Generator gen(99);
  std::vector<std::string> texts;
  // Runs of one length fill whole blocks and groups of blocks; odd counts
  // leave partial blocks.
  for (size_t length : {0u, 1u, 3u, 7u, 8u, 9u, 16u, 17u, 40u, 70u, 150u}) {
    const size_t count = 1 + gen.below(300);
    for (size_t i = 0; i < count; ++i) texts.push_back(gen.bytes(length));
  }
  const LaneBlocks blocks =
      LaneBlocks::build(std::vector<std::string_view>(texts.begin(), texts.end()));
  std::vector<std::string> patterns;
  for (size_t m = 0; m <= 70; ++m) patterns.push_back(gen.bytes(m));
  patterns.push_back(gen.bytes(140));
  patterns.push_back("abcdefghijklmnopqrstuvwxyzABCDEF");  // 32 distinct
  patterns.push_back(std::string("\0\x80\xFF" "a", 4));
  for (const Kernel& k : kernels) {
    if (!k.usable) {
      std::printf("kernel %s: not supported on this CPU\n", k.name);
      continue;
    }
    for (const std::string& p : patterns) {
      if (!k.fits(p)) continue;
      std::vector<uint32_t> dist(texts.size(), ~0u);
      k.run(blocks, 0, blocks.blocks.size(), p, dist.data());
      for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(dist[i], levenshtein(texts[i], p))
            << k.name << " pattern length " << p.size() << " text length "
            << texts[i].size();
      }
    }
  }
}

}  // namespace
}  // namespace rostrel
