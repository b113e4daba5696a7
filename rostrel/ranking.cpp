/*
 * Plain, recompute-every-time forms of the two search-box rankings. stripstring keeps only letters
 * and numbers, lower-cased, and levenshtein measures byte edits between two strings.
 * sortByLevenshtein scores each input by the distance from its stripped form to the lower-cased
 * query. tokenize and JaccardTokenSet compare word sets, and sortByJaccard orders inputs by that
 * score, largest first. Both sorts break ties by bytes, and an empty query returns the inputs
 * unchanged.
 */
#include "rostrel/ranking.h"

#include <algorithm>
#include <string_view>

#include "rostrel/unicode_text.h"

namespace rostrel {

std::string stripstring(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  std::string_view rest = s;
  while (!rest.empty()) {
    const auto b = static_cast<unsigned char>(rest[0]);
    // ASCII letters and digits are kept (upper case shifted down) and every other ASCII byte is
    // dropped, so "Ep_01!" becomes "ep01".
    if (b < 0x80) {  // the common case, without decoding
      if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) {
        out.push_back(static_cast<char>(b));
      } else if (b >= 'A' && b <= 'Z') {
        out.push_back(static_cast<char>(b + ('a' - 'A')));
      }
      rest.remove_prefix(1);
      continue;
    }
    const DecodedChar d = decodeUtf8(rest);
    if (isLetterOrNumber(d.c)) appendUtf8(out, toLowerSimple(d.c));
    rest.remove_prefix(d.length);
  }
  return out;
}

int64_t levenshtein(const std::string& a, const std::string& b) {
  // An empty side costs one insertion per byte of the other.
  if (a.empty()) return static_cast<int64_t>(b.size());
  if (b.empty()) return static_cast<int64_t>(a.size());
  // A single row stands for the whole table, and prev carries the diagonal cell dp[i-1][j-1] that
  // the row overwrites.
  std::vector<int64_t> dp(b.size() + 1);
  for (size_t j = 0; j < dp.size(); ++j) dp[j] = static_cast<int64_t>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    int64_t prev = dp[0];
    dp[0] = static_cast<int64_t>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const int64_t old = dp[j];
      const int64_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      // Insertion comes from the left, substitution or match from the diagonal, deletion from
      // above. For "ab" against "b" the result is 1.
      dp[j] = std::min({dp[j - 1] + 1, prev + cost, old + 1});
      prev = old;
    }
  }
  return dp[b.size()];
}

namespace {

struct DistancePair {
  std::string s;
  int64_t d;
};

struct ScorePair {
  std::string s;
  double v;
};

}  // namespace

std::vector<std::string> sortByLevenshtein(const std::vector<std::string>& inputs,
                                           const std::string& query) {
  if (query.empty()) return inputs;
  // The query is lower-cased but not stripped, so its spaces and punctuation count as edits
  // against the stripped name.
  const std::string qlower = lowerUtf8(query);
  std::vector<DistancePair> pairs;
  pairs.reserve(inputs.size());
  for (const std::string& s : inputs) {
    pairs.push_back({s, levenshtein(stripstring(s), qlower)});
  }
  std::sort(pairs.begin(), pairs.end(),
            [](const DistancePair& x, const DistancePair& y) {
              if (x.d != y.d) return x.d < y.d;
              // Byte order on ties gives equal distances a single fixed order.
              return byteLess(x.s, y.s);
            });
  std::vector<std::string> out;
  out.reserve(pairs.size());
  for (DistancePair& p : pairs) out.push_back(std::move(p.s));
  return out;
}

std::set<std::string> tokenize(const std::string& s) {
  std::set<std::string> tokens;
  forEachWord(s, [&tokens](std::string_view w) { tokens.emplace(w); });
  return tokens;
}

double JaccardTokenSet(const std::string& a, const std::string& b) {
  const std::set<std::string> sa = tokenize(a);
  const std::set<std::string> sb = tokenize(b);
  // For example, "the cat" against "cat dog" shares 1 of 3 distinct words, giving 1/3.
  if (sa.empty() && sb.empty()) return 1.0;
  if (sa.empty() || sb.empty()) return 0.0;
  size_t inter = 0;
  for (const std::string& t : sa) inter += sb.count(t);
  const size_t uni = sa.size() + sb.size() - inter;
  return static_cast<double>(inter) / static_cast<double>(uni);
}

std::vector<std::string> sortByJaccard(const std::vector<std::string>& inputs,
                                       const std::string& query) {
  if (query.empty()) return inputs;
  std::vector<ScorePair> pairs;
  pairs.reserve(inputs.size());
  // Each candidate's own words count, so a multi-word name can share words
  // with the query.
  for (const std::string& s : inputs) {
    pairs.push_back({s, JaccardTokenSet(s, query)});
  }
  std::sort(pairs.begin(), pairs.end(), [](const ScorePair& x, const ScorePair& y) {
    // Scores come from the same formula, so equal word counts give exactly equal doubles and fall
    // to the byte tie-break.
    if (x.v != y.v) return x.v > y.v;
    return byteLess(x.s, y.s);
  });
  std::vector<std::string> out;
  out.reserve(pairs.size());
  for (ScorePair& p : pairs) out.push_back(std::move(p.s));
  return out;
}

}  // namespace rostrel
