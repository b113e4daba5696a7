#include <array>
#include <bit>
#include <vector>

#include "rostrel/levenshtein_kernels.h"

namespace rostrel {
namespace {

constexpr size_t kLanes = LaneBlocks::kLanes;

// One column of the bit-parallel recurrence for a pattern word. hin is the
// horizontal delta entering the word's lowest row (+1 for the first word,
// since row 0 of the table counts up by one per text byte); returns the
// delta leaving its highest row.
inline int advance(uint64_t eq, uint64_t& pv, uint64_t& mv, int hin) {
  const uint64_t xv = eq | mv;
  if (hin < 0) eq |= 1;
  const uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
  uint64_t ph = mv | ~(xh | pv);
  uint64_t mh = pv & xh;
  const int hout = (ph >> 63) ? 1 : (mh >> 63) ? -1 : 0;
  ph <<= 1;
  mh <<= 1;
  if (hin < 0) mh |= 1;
  if (hin > 0) ph |= 1;
  pv = mh | ~(xv | ph);
  mv = ph & xv;
  return hout;
}

// D[m][n] = D[0][n] + the vertical deltas of the last column.
uint32_t finish(uint32_t n, const uint64_t* pv, const uint64_t* mv, size_t m) {
  int64_t d = n;
  for (size_t w = 0; m > 0; ++w) {
    const size_t bits = m < 64 ? m : 64;
    const uint64_t mask = bits == 64 ? ~0ull : (1ull << bits) - 1;
    d += std::popcount(pv[w] & mask) - std::popcount(mv[w] & mask);
    m -= bits;
  }
  return static_cast<uint32_t>(d);
}

// Patterns of up to 64 bytes: one word per lane, the 64 lanes of a block
// stepped together so that their independent chains overlap.
void singleWord(const LaneBlocks& lb, size_t first, size_t last,
                std::string_view pattern, uint32_t* dist) {
  std::array<uint64_t, 256> peq{};
  for (size_t i = 0; i < pattern.size(); ++i) {
    peq[static_cast<uint8_t>(pattern[i])] |= 1ull << i;
  }
  for (size_t b = first; b < last; ++b) {
    const LaneBlocks::Block& block = lb.blocks[b];
    uint64_t pv[kLanes], mv[kLanes];
    for (size_t l = 0; l < kLanes; ++l) {
      pv[l] = ~0ull;
      mv[l] = 0;
    }
    for (uint32_t j = 0; j < block.length; ++j) {
      const uint8_t* text = lb.chunks[block.first_chunk + j].bytes;
      for (size_t l = 0; l < kLanes; ++l) {
        const uint64_t eq = peq[text[l]];
        const uint64_t xv = eq | mv[l];
        const uint64_t xh = (((eq & pv[l]) + pv[l]) ^ pv[l]) | eq;
        const uint64_t ph = (mv[l] | ~(xh | pv[l])) << 1 | 1;
        const uint64_t mh = (pv[l] & xh) << 1;
        pv[l] = mh | ~(xv | ph);
        mv[l] = ph & xv;
      }
    }
    const uint32_t* keys = &lb.lane_key[b * kLanes];
    for (size_t l = 0; l < kLanes; ++l) {
      if (keys[l] == LaneBlocks::kNoName) continue;
      dist[keys[l]] = finish(block.length, &pv[l], &mv[l], pattern.size());
    }
  }
}

// Longer patterns: one lane at a time, several words chained by their
// horizontal deltas.
void multiWord(const LaneBlocks& lb, size_t first, size_t last,
               std::string_view pattern, uint32_t* dist) {
  const size_t words = (pattern.size() + 63) / 64;
  std::vector<uint64_t> peq(256 * words, 0);
  for (size_t i = 0; i < pattern.size(); ++i) {
    peq[static_cast<uint8_t>(pattern[i]) * words + i / 64] |= 1ull << (i % 64);
  }
  std::vector<uint64_t> pv(words), mv(words);
  for (size_t b = first; b < last; ++b) {
    const LaneBlocks::Block& block = lb.blocks[b];
    const uint32_t* keys = &lb.lane_key[b * kLanes];
    for (size_t l = 0; l < kLanes; ++l) {
      if (keys[l] == LaneBlocks::kNoName) continue;
      std::fill(pv.begin(), pv.end(), ~0ull);
      std::fill(mv.begin(), mv.end(), 0);
      for (uint32_t j = 0; j < block.length; ++j) {
        const uint8_t c = lb.chunks[block.first_chunk + j].bytes[l];
        int h = 1;
        for (size_t w = 0; w < words; ++w) {
          h = advance(peq[c * words + w], pv[w], mv[w], h);
        }
      }
      dist[keys[l]] = finish(block.length, pv.data(), mv.data(), pattern.size());
    }
  }
}

}  // namespace

void distancesPortable(const LaneBlocks& blocks, size_t first, size_t last,
                       std::string_view pattern, uint32_t* dist) {
  if (pattern.size() <= 64) {
    singleWord(blocks, first, last, pattern, dist);
  } else {
    multiWord(blocks, first, last, pattern, dist);
  }
}

}  // namespace rostrel
