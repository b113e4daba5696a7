#pragma once

// Stripped names laid out for the edit-distance kernels: blocks of 64 names of
// one length, byte j of every name of a block stored together, so that one
// 64-byte load feeds one step of 64 distances.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace rostrel {

struct alignas(64) LaneChunk {
  uint8_t bytes[64];
};

struct LaneBlocks {
  static constexpr size_t kLanes = 64;
  static constexpr uint32_t kNoName = std::numeric_limits<uint32_t>::max();

  struct Block {
    size_t first_chunk;  // chunk of step 0; step j is chunks[first_chunk + j]
    uint32_t length;     // bytes of every name in the block
  };

  std::vector<Block> blocks;
  std::vector<LaneChunk> chunks;
  // kLanes entries per block: the key of the name in each lane (its rank in
  // byte order), kNoName for an unused lane.
  std::vector<uint32_t> lane_key;

  // Lays out texts[i] under key i. Names are grouped by length, and within a
  // length by key.
  static LaneBlocks build(const std::vector<std::string_view>& texts);

  // The total number of bytes in blocks [first, last), padding included.
  size_t bytesIn(size_t first, size_t last) const;
};

}  // namespace rostrel
