#pragma once

// Edit distances between one pattern and every name of a LaneBlocks range,
// bit-parallel (Myers/Hyyrö). All kernels give exactly levenshtein()'s value.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rostrel/lane_blocks.h"

namespace rostrel {

// Writes dist[key] for every used lane of blocks [first, last).
using DistanceKernel = void (*)(const LaneBlocks& blocks, size_t first,
                                size_t last, std::string_view pattern,
                                uint32_t* dist);

// Plain C++, any pattern length.
void distancesPortable(const LaneBlocks& blocks, size_t first, size_t last,
                       std::string_view pattern, uint32_t* dist);

// AVX-512 (F, BW, VBMI); only for patterns that avx512Fits().
void distancesAvx512(const LaneBlocks& blocks, size_t first, size_t last,
                     std::string_view pattern, uint32_t* dist);
bool avx512Supported();
bool avx512Fits(std::string_view pattern);

// AVX2; only for patterns that avx2Fits().
void distancesAvx2(const LaneBlocks& blocks, size_t first, size_t last,
                   std::string_view pattern, uint32_t* dist);
bool avx2Supported();
bool avx2Fits(std::string_view pattern);

// The fastest kernel this CPU runs for the pattern.
DistanceKernel chooseDistanceKernel(std::string_view pattern);

}  // namespace rostrel
