/*
 * Builds the same list of synthetic relative media paths for the same seed and count, using a
 * seeded Mersenne Twister. Maker draws words from a fixed list and joins them into folder names
 * and file names. Each file name gets one separator, then an episode tag, a year or a number, and
 * an extension. syntheticNames first draws 2000 folder names, then places each path either at the
 * top level or under one of those folders chosen at random.
 */
#include "synthetic_library.h"

#include <random>

namespace rostrel::bench {
namespace {

const char* const kWords[] = {
    "Blue",    "Planet",  "House",   "Night",   "City",    "River",  "Winter",
    "Summer",  "Lost",    "Garden",  "Road",    "Trip",    "Ocean",  "Forest",
    "Secret",  "Life",    "Story",   "Family",  "Dragon",  "Star",   "Dark",
    "Light",   "Empire",  "Island",  "Mountain", "Train",  "Station", "Kitchen",
    "Music",   "Concert", "Party",   "Wedding", "Birthday", "Holiday", "Paris",
    "London",  "Tokyo",   "Berlin",  "Madrid",  "Roma",    "Nature", "Docs",
    "Travel",  "Vlog",    "Lecture", "Talk",    "Interview", "Match", "Final",
    "Café",    "Müller",  "Ñandú",   "Über",    "Straße",  "Élan",   "Smörgåsbord",
    "東京",    "夜",      "Москва",  "Ζεύς",    "Crème",   "Brûlée", "Fjörd",
};

const char* const kExtensions[] = {".mp4", ".mkv", ".avi", ".mov", ".webm",
                                   ".m4v", ".ts",  ".MP4", ".MKV"};

class Maker {
 public:
  explicit Maker(uint32_t seed) : rng_(seed) {}

  // n must be at least 1, since n - 1 is the inclusive upper bound; below(3) yields 0, 1 or 2.
  size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  const char* word() { return kWords[below(std::size(kWords))]; }

  std::string folder() {
    std::string s = word();
    s += ' ';
    s += word();
    return s;
  }

  std::string file() {
    static const char kSeparators[] = {' ', '.', '_'};
    const char sep = kSeparators[below(3)];
    std::string s = word();
    // below(2) is 0 or 1 and the loop runs n + 1 times, so a file name has two or three words, all
    // joined by the one separator drawn above.
    for (size_t i = 0, n = below(2); i <= n; ++i) {
      s += sep;
      s += word();
    }
    switch (below(3)) {
      case 0:
        s += sep;
        // An episode tag such as S03E17, with season 1..12 and episode 1..24, each padded to two
        // digits.
        s += 'S' + twoDigits(1 + below(12)) + 'E' + twoDigits(1 + below(24));
        break;
      case 1:
        // A year from 1950 to 2024, in parentheses after a space.
        s += " (" + std::to_string(1950 + below(75)) + ')';
        break;
      default:
        s += sep;
        s += std::to_string(1 + below(999));
    }
    s += kExtensions[below(std::size(kExtensions))];
    return s;
  }

 private:
  // Correct only for v below 100; the callers pass at most 24.
  static std::string twoDigits(size_t v) {
    return std::string(1, static_cast<char>('0' + v / 10)) +
           static_cast<char>('0' + v % 10);
  }
  std::mt19937 rng_;
};

}  // namespace

std::vector<std::string> syntheticNames(size_t n, uint32_t seed) {
  Maker make(seed);
  std::vector<std::string> folders;
  for (size_t i = 0; i < 2000; ++i) folders.push_back(make.folder());
  std::vector<std::string> names;
  names.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // One draw in ten (a 0 out of 0..9) gives a file with no folder.
    const bool top = make.below(10) == 0;
    names.push_back(top ? make.file() : folders[make.below(folders.size())] + '/' + make.file());
  }
  return names;
}

double averageLength(const std::vector<std::string>& names) {
  size_t total = 0;
  for (const std::string& s : names) total += s.size();
  return names.empty() ? 0.0 : static_cast<double>(total) / static_cast<double>(names.size());
}

}  // namespace rostrel::bench
