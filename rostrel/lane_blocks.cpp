/*
 * Builds the lane layout in two passes over the names, sorted stably by length so that names of
 * equal length stay in index order. The first pass counts chunks, so the chunk array is sized
 * once. The second pass fills blocks of up to 64 names of the same length and writes byte j of
 * lane l into chunks[first_chunk + j].bytes[l]. Unused lanes get kNoName keys and keep the zeroed
 * bytes from resize.
 */
#include "rostrel/lane_blocks.h"

#include <algorithm>
#include <numeric>

namespace rostrel {

LaneBlocks LaneBlocks::build(const std::vector<std::string_view>& texts) {
  LaneBlocks out;
  std::vector<uint32_t> order(texts.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&texts](uint32_t a, uint32_t b) {
    return texts[a].size() < texts[b].size();
  });
  size_t total_chunks = 0;
  for (size_t i = 0; i < order.size();) {
    const size_t length = texts[order[i]].size();
    size_t end = i;
    while (end < order.size() && texts[order[end]].size() == length) ++end;
    // Each run of same-length names needs ceil(count / 64) blocks of length chunks each; for
    // example, 130 names of length 10 take 3 blocks, 30 chunks.
    total_chunks += (end - i + kLanes - 1) / kLanes * length;
    i = end;
  }
  out.chunks.resize(total_chunks);
  size_t chunk = 0;
  for (size_t i = 0; i < order.size();) {
    const uint32_t length = static_cast<uint32_t>(texts[order[i]].size());
    // The next names of this length, at most a block's worth.
    size_t count = 0;
    while (count < kLanes && i + count < order.size() &&
           texts[order[i + count]].size() == length) {
      ++count;
    }
    out.blocks.push_back({chunk, length});
    for (size_t lane = 0; lane < kLanes; ++lane) {
      if (lane >= count) {
        out.lane_key.push_back(kNoName);
        continue;
      }
      const std::string_view text = texts[order[i + lane]];
      out.lane_key.push_back(order[i + lane]);
      for (size_t j = 0; j < length; ++j) {
        out.chunks[chunk + j].bytes[lane] = static_cast<uint8_t>(text[j]);
      }
    }
    i += count;
    chunk += length;
  }
  return out;
}

size_t LaneBlocks::bytesIn(size_t first, size_t last) const {
  size_t total = 0;
  // Each block holds length chunks of kLanes bytes, so a block of length 10 counts 640 bytes.
  for (size_t b = first; b < last; ++b) total += blocks[b].length * kLanes;
  return total;
}

}  // namespace rostrel
