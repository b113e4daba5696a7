// AVX2 edit-distance kernel: one name per lane, 32, 16 or 8 lanes of 8, 16
// or 32 bits per register depending on the pattern length. A text byte's
// pattern mask is the AND of two 16-entry lookups, one on each nibble (a
// pattern byte matches exactly when both of its nibbles do).
//
// As in the AVX-512 file, the target-specific functions touch no
// standard-library templates.

#include <immintrin.h>

#include "rostrel/levenshtein_kernels.h"
#include "rostrel/levenshtein_lanes.h"

namespace rostrel {
namespace {

constexpr size_t kLanes = LaneBlocks::kLanes;

// For each group r of 8 pattern rows: the rows whose byte has high nibble h
// (hi[r][h]) and low nibble l (lo[r][l]); each table twice, for both
// 128-bit halves of a register.
struct alignas(32) Tables {
  uint8_t hi[4][32];
  uint8_t lo[4][32];
  size_t m;
};

// A unit is one half of a block: 32 lanes, one register of text bytes.
struct Unit {
  size_t block;
  size_t half;
};

}  // namespace

#pragma GCC push_options
#pragma GCC target("avx2")

namespace {

template <int W>
struct Ops;

template <>
struct Ops<8> {
  static __m256i add(__m256i a, __m256i b) { return _mm256_add_epi8(a, b); }
  static __m256i one() { return _mm256_set1_epi8(1); }
};
template <>
struct Ops<16> {
  static __m256i add(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
  static __m256i one() { return _mm256_set1_epi16(1); }
};
template <>
struct Ops<32> {
  static __m256i add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
  static __m256i one() { return _mm256_set1_epi32(1); }
};

template <int W>
inline void step(__m256i eq, __m256i& pv, __m256i& mv, __m256i one,
                 __m256i ones) {
  const __m256i xv = _mm256_or_si256(eq, mv);
  const __m256i sum = Ops<W>::add(_mm256_and_si256(eq, pv), pv);
  const __m256i xh = _mm256_or_si256(_mm256_xor_si256(sum, pv), eq);
  const __m256i ph =
      _mm256_or_si256(mv, _mm256_andnot_si256(_mm256_or_si256(xh, pv), ones));
  const __m256i mh = _mm256_and_si256(pv, xh);
  const __m256i ph1 = _mm256_or_si256(Ops<W>::add(ph, ph), one);
  const __m256i mh1 = Ops<W>::add(mh, mh);
  pv = _mm256_or_si256(mh1,
                       _mm256_andnot_si256(_mm256_or_si256(xv, ph1), ones));
  mv = _mm256_and_si256(ph1, xv);
}

// The pattern masks of rows 8r..8r+7 for 32 text bytes.
inline __m256i rowMasks(const Tables& t, int r, __m256i hi, __m256i lo) {
  const __m256i h = _mm256_shuffle_epi8(
      _mm256_load_si256(reinterpret_cast<const __m256i*>(t.hi[r])), hi);
  const __m256i l = _mm256_shuffle_epi8(
      _mm256_load_si256(reinterpret_cast<const __m256i*>(t.lo[r])), lo);
  return _mm256_and_si256(h, l);
}

// The masks of the W/8 chains of one unit. The unpacks interleave within
// 128-bit halves; laneByte() gives the resulting order.
template <int W>
inline void expand(const Tables& t, __m256i text, __m256i* eq) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(text, 4), nibble);
  const __m256i lo = _mm256_and_si256(text, nibble);
  const __m256i e0 = rowMasks(t, 0, hi, lo);
  if constexpr (W == 8) {
    eq[0] = e0;
    return;
  }
  const __m256i e1 = rowMasks(t, 1, hi, lo);
  const __m256i a = _mm256_unpacklo_epi8(e0, e1);
  const __m256i b = _mm256_unpackhi_epi8(e0, e1);
  if constexpr (W == 16) {
    eq[0] = a;
    eq[1] = b;
    return;
  }
  const __m256i e2 = rowMasks(t, 2, hi, lo);
  const __m256i e3 = rowMasks(t, 3, hi, lo);
  const __m256i c = _mm256_unpacklo_epi8(e2, e3);
  const __m256i d = _mm256_unpackhi_epi8(e2, e3);
  eq[0] = _mm256_unpacklo_epi16(a, c);
  eq[1] = _mm256_unpackhi_epi16(a, c);
  eq[2] = _mm256_unpacklo_epi16(b, d);
  eq[3] = _mm256_unpackhi_epi16(b, d);
}

// The text byte (0..31 within the unit) behind lane i of chain k.
template <int W>
inline size_t laneByte(size_t k, size_t i) {
  if constexpr (W == 8) return i;
  constexpr size_t kRun = 128 / W;  // lanes per 128-bit half of a chain
  return (i < kRun ? 0 : 16) + kRun * k + i % kRun;
}

// U units of one length, stepped together so that their chains overlap.
template <int W, int U>
void runUnits(const KernelView& v, const Unit* units, const Tables& t,
              uint32_t* dist) {
  constexpr int C = W / 8;
  constexpr size_t kPerChain = 32 / C;
  const __m256i one = Ops<W>::one();
  const __m256i ones = _mm256_set1_epi32(-1);
  __m256i pv[U * C], mv[U * C];
  const uint8_t* text[U];
  for (int u = 0; u < U; ++u) {
    text[u] = v.chunks[v.blocks[units[u].block].first_chunk].bytes +
              32 * units[u].half;
    for (int c = 0; c < C; ++c) {
      pv[u * C + c] = ones;
      mv[u * C + c] = _mm256_setzero_si256();
    }
  }
  const uint32_t n = v.blocks[units[0].block].length;
  for (uint32_t j = 0; j < n; ++j) {
    for (int u = 0; u < U; ++u) {
      const __m256i bytes = _mm256_load_si256(
          reinterpret_cast<const __m256i*>(text[u] + j * sizeof(LaneChunk)));
      __m256i eq[C];
      expand<W>(t, bytes, eq);
      for (int c = 0; c < C; ++c) {
        step<W>(eq[c], pv[u * C + c], mv[u * C + c], one, ones);
      }
    }
  }
  alignas(32) uint8_t pstore[32], mstore[32];
  for (int u = 0; u < U; ++u) {
    const uint32_t* keys =
        v.lane_key + units[u].block * kLanes + 32 * units[u].half;
    for (int c = 0; c < C; ++c) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(pstore), pv[u * C + c]);
      _mm256_store_si256(reinterpret_cast<__m256i*>(mstore), mv[u * C + c]);
      finishChain<W>(pstore, mstore, kPerChain, n, t.m,
                     [keys, c](size_t i) { return keys[laneByte<W>(c, i)]; }, dist);
    }
  }
}

template <int W>
void runAll(const KernelView& v, size_t first, size_t last, const Tables& t,
            uint32_t* dist) {
  constexpr int U = W == 8 ? 4 : W == 16 ? 2 : 1;
  Unit pending[U];
  int count = 0;
  for (size_t b = first; b < last; ++b) {
    for (size_t half = 0; half < 2; ++half) {
      // A unit of all-unused lanes (the second half of a short block) is
      // skipped.
      const uint32_t* keys = v.lane_key + b * kLanes + 32 * half;
      if (keys[0] == LaneBlocks::kNoName) continue;
      if (count > 0 && v.blocks[pending[0].block].length != v.blocks[b].length) {
        for (int u = 0; u < count; ++u) runUnits<W, 1>(v, &pending[u], t, dist);
        count = 0;
      }
      pending[count++] = Unit{b, half};
      if (count == U) {
        runUnits<W, U>(v, pending, t, dist);
        count = 0;
      }
    }
  }
  for (int u = 0; u < count; ++u) runUnits<W, 1>(v, &pending[u], t, dist);
}

void run256(const KernelView& v, size_t first, size_t last, const Tables& t,
            uint32_t* dist) {
  if (t.m <= 8) {
    runAll<8>(v, first, last, t, dist);
  } else if (t.m <= 16) {
    runAll<16>(v, first, last, t, dist);
  } else {
    runAll<32>(v, first, last, t, dist);
  }
}

}  // namespace

#pragma GCC pop_options

bool avx2Supported() {
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
}

bool avx2Fits(std::string_view pattern) { return pattern.size() <= 32; }

void distancesAvx2(const LaneBlocks& blocks, size_t first, size_t last,
                   std::string_view pattern, uint32_t* dist) {
  Tables t{};
  t.m = pattern.size();
  for (size_t i = 0; i < t.m; ++i) {
    const uint8_t c = static_cast<uint8_t>(pattern[i]);
    const uint8_t bit = static_cast<uint8_t>(1u << (i % 8));
    for (size_t half = 0; half < 2; ++half) {
      t.hi[i / 8][16 * half + (c >> 4)] |= bit;
      t.lo[i / 8][16 * half + (c & 15)] |= bit;
    }
  }
  run256(viewOf(blocks), first, last, t, dist);
}

DistanceKernel chooseDistanceKernel(std::string_view pattern) {
  if (avx512Supported() && avx512Fits(pattern)) return distancesAvx512;
  if (avx2Supported() && avx2Fits(pattern)) return distancesAvx2;
  return distancesPortable;
}

}  // namespace rostrel
