#pragma once

// Pieces shared by the SIMD distance kernels. Everything here has internal
// linkage, so each kernel file keeps its own copy.

#include <cstdint>
#include <cstring>

#include "rostrel/lane_blocks.h"

namespace rostrel {
namespace {

struct KernelView {
  const LaneBlocks::Block* blocks;
  const LaneChunk* chunks;
  const uint32_t* lane_key;
};

inline KernelView viewOf(const LaneBlocks& blocks) {
  return {blocks.blocks.data(), blocks.chunks.data(), blocks.lane_key.data()};
}

// Lane i of a stored register of W-bit lanes.
template <int W>
inline uint32_t laneBits(const uint8_t* stored, size_t i) {
  if constexpr (W == 8) {
    return stored[i];
  } else if constexpr (W == 16) {
    uint16_t v;
    std::memcpy(&v, stored + 2 * i, 2);
    return v;
  } else {
    uint32_t v;
    std::memcpy(&v, stored + 4 * i, 4);
    return v;
  }
}

// Writes the distances of one chain of lanes from its stored vertical
// deltas: D[m][n] = n + the deltas of the last column, rows 1..m.
// key_of(i) gives the key of lane i.
template <int W, typename KeyOf>
inline void finishChain(const uint8_t* pv, const uint8_t* mv, size_t lanes,
                        uint32_t n, size_t m, KeyOf key_of, uint32_t* dist) {
  const uint32_t mask = m >= 32 ? ~0u : static_cast<uint32_t>((1ull << m) - 1);
  for (size_t i = 0; i < lanes; ++i) {
    const uint32_t key = key_of(i);
    if (key == LaneBlocks::kNoName) continue;
    dist[key] = n + __builtin_popcount(laneBits<W>(pv, i) & mask) -
                __builtin_popcount(laneBits<W>(mv, i) & mask);
  }
}

}  // namespace
}  // namespace rostrel
