#pragma once

// Synthetic media libraries for the benchmarks: realistic relative paths of
// about 40 bytes, some with non-ASCII letters, always the same for a seed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rostrel::bench {

// n relative paths such as "Nature Docs/Blue Planet.S01E03.1080p.mkv".
std::vector<std::string> syntheticNames(size_t n, uint32_t seed = 1);

// Average length in bytes.
double averageLength(const std::vector<std::string>& names);

}  // namespace rostrel::bench
