#pragma once

// The two name rankings of the search box, in their plain form: every call
// recomputes everything. NameIndex (name_index.h) gives the same orders fast.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace rostrel {

// The letters (category L) and numbers (category N) of s, lower-cased.
std::string stripstring(const std::string& s);

// Edit distance between the bytes of a and b (insert, delete, substitute).
int64_t levenshtein(const std::string& a, const std::string& b);

// inputs ordered by levenshtein(stripstring(s), lower-cased query), ties by
// bytes; an empty query keeps the input order.
std::vector<std::string> sortByLevenshtein(const std::vector<std::string>& inputs,
                                           const std::string& query);

// The distinct maximal runs of letters and numbers of the lower-cased s.
std::set<std::string> tokenize(const std::string& s);

// |A ∩ B| / |A ∪ B| of the word sets; 1 when both are empty.
double JaccardTokenSet(const std::string& a, const std::string& b);

// inputs ordered by JaccardTokenSet(s, query), larger first, ties by bytes;
// an empty query keeps the input order.
std::vector<std::string> sortByJaccard(const std::vector<std::string>& inputs,
                                       const std::string& query);

// Unsigned byte-wise order, a proper prefix first (std::string's own order
// compares char_traits<char>, which is unsigned-byte order as well).
inline bool byteLess(const std::string& a, const std::string& b) {
  return a < b;
}

}  // namespace rostrel
