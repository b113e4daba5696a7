#include "rostrel/ranking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rostrel/unicode_text.h"

namespace rostrel {
namespace {

using Names = std::vector<std::string>;

// A ranking of `in` for `query` should give `want`.
struct OrderCase {
  Names in;
  std::string query;
  Names want;
};

TEST(StripString, KeepsLettersAndNumbersLowerCased) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"My_Clip (2).MP4", "myclip2mp4"},
      {"Ünïcode—Test½", "ünïcodetest½"},     // the dash goes, ½ is a number
      {"e\xCC\x81", "e"},                    // combining acute is a mark
      {"!?-- ..", ""},
      {"a\xFF" "b", "ab"},                   // an invalid byte is dropped
      {"\xC3" "A", "a"},                     // a cut sequence too, byte by byte
      {"\xED\xA0\x80x", "x"},                // a surrogate is no character
      {"\xC0\xAFy", "y"},                    // nor an overlong form
      {"ΣΑΣ 日本 Ⅻ", "σασ日本ⅻ"},           // Lu/Lo letters and an Nl number
      {"\xE2\x84\xAA", "k"},                 // KELVIN SIGN lower-cases to k
      {"😀x", "x"},                          // a symbol is neither
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(stripstring(c.in), c.want) << c.in;
}

TEST(Levenshtein, CountsByteEdits) {
  const struct {
    std::string a, b;
    int64_t want;
  } cases[] = {
      {"saturday", "sunday", 3}, {"flaw", "lawn", 2}, {"", "abc", 3},
      {"abc", "", 3},            {"abc", "abc", 0},   {"A", "a", 1},
      {"é", "e", 2},             {"", "", 0},         {"ab", "ba", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(levenshtein(c.a, c.b), c.want) << c.a << " / " << c.b;
    EXPECT_EQ(levenshtein(c.b, c.a), c.want) << c.b << " / " << c.a;
  }
}

TEST(SortByLevenshtein, OrdersByDistanceThenBytes) {
  const OrderCase cases[] = {
      {{"b.mp4", "a.mp4", "clip.mkv"}, "amp4", {"a.mp4", "b.mp4", "clip.mkv"}},
      // Lower-cased, but the dot stays: distances 1, 2, 6.
      {{"b.mp4", "a.mp4", "clip.mkv"}, "A.MP4", {"a.mp4", "b.mp4", "clip.mkv"}},
      {{"Zeta.mp4", "alpha.mp4", "Beta.mp4"}, "xyz", {"Beta.mp4", "Zeta.mp4", "alpha.mp4"}},
      {{"b", "a", "b", "a"}, "zz", {"a", "a", "b", "b"}},
      {{"b", "a"}, "", {"b", "a"}},
      {{}, "x", {}},
      {{"ab", "a"}, "zz", {"a", "ab"}},  // a proper prefix first on a tie
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sortByLevenshtein(c.in, c.query), c.want) << c.query;
  }
}

TEST(Tokenize, SplitsLowerCasedWords) {
  const struct {
    std::string in;
    std::set<std::string> want;
  } cases[] = {
      {"The Big-Show 2", {"the", "big", "show", "2"}},
      {"--", {}},
      {"", {}},
      {"a a A", {"a"}},
      {"Shows/ep1.mkv", {"shows", "ep1", "mkv"}},
      {"x\xFFy", {"x", "y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokenize(c.in), c.want) << c.in;
}

TEST(JaccardTokenSet, ScoresWordOverlap) {
  const struct {
    std::string a, b;
    double want;
  } cases[] = {
      {"red fox", "fox red", 1.0}, {"red fox", "red dog", 1.0 / 3},
      {"a b c", "a", 1.0 / 3},     {"", "", 1.0},
      {"...", "x", 0.0},           {"x", "...", 0.0},
      {"my clip.mp4", "my clip", 2.0 / 3},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(JaccardTokenSet(c.a, c.b), c.want) << c.a << " / " << c.b;
  }
}

TEST(SortByJaccard, OrdersByCandidateWordsAgainstQueryWords) {
  const OrderCase cases[] = {
      {{"b.mp4", "a.mp4", "clip.mkv"}, "amp4", {"a.mp4", "b.mp4", "clip.mkv"}},
      // A multi-word name shares words with the query (2/3 against 0).
      {{"b.mp4", "my clip.mp4"}, "my clip", {"my clip.mp4", "b.mp4"}},
      {{"clip.mp4", "b.mp4"}, "clipmp4 other", {"b.mp4", "clip.mp4"}},
      // 1, 2/3, then 1/2 reached three ways, tied and so in byte order.
      {{"z", "x a b c", "b a", "a b c", "a b x y", "a"},
       "a b",
       {"b a", "a b c", "a", "a b x y", "x a b c", "z"}},
      {{"Shows/ep1.mkv", "ep2.mkv", "a"}, "ep1", {"Shows/ep1.mkv", "a", "ep2.mkv"}},
      // A query without words: only the name without words scores 1.
      {{"b", "a", "---"}, "  ", {"---", "a", "b"}},
      {{"b", "a"}, "", {"b", "a"}},
      {{}, "x", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sortByJaccard(c.in, c.query), c.want) << c.query;
  }
  EXPECT_DOUBLE_EQ(JaccardTokenSet("Shows/ep1.mkv", "ep1"), 1.0 / 3);
}

TEST(LowerUtf8, MapsCharactersAndReplacesInvalidBytes) {
  EXPECT_EQ(lowerUtf8("A.MP4"), "a.mp4");
  EXPECT_EQ(lowerUtf8("ÀΣ\xE2\x84\xAA"), "àσk");
  EXPECT_EQ(lowerUtf8("a\xFF"), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace rostrel
