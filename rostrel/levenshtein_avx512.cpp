// AVX-512 edit-distance kernel: one name per lane, 64, 32 or 16 lanes of 8,
// 16 or 32 bits depending on the pattern length. Text bytes become pattern
// masks through in-register table lookups (VBMI byte permutes).
//
// Only this file's target-specific functions use AVX-512, and they touch no
// standard-library templates: an instantiation compiled for AVX-512 could be
// picked by the linker for code that runs on any CPU.

#include <immintrin.h>

#include "rostrel/levenshtein_kernels.h"
#include "rostrel/levenshtein_lanes.h"

namespace rostrel {
namespace {

constexpr size_t kLanes = LaneBlocks::kLanes;

// byte_table maps a text byte to its pattern mask (8-bit lanes) or to its
// class: 0 for bytes absent from the pattern, 1.. for each distinct pattern
// byte. class_masks holds the mask of each class (16- and 32-bit lanes).
struct alignas(64) Tables {
  uint8_t byte_table[256];
  uint32_t class_masks[32];
  uint16_t class_masks16[32];
  size_t m;
};

}  // namespace

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi")
// GCC 12's own _mm*_undefined_* helpers (self-initialised on purpose) trip
// this warning once inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

template <int W>
struct Ops;

template <>
struct Ops<8> {
  static __m512i add(__m512i a, __m512i b) { return _mm512_add_epi8(a, b); }
  static __m512i one() { return _mm512_set1_epi8(1); }
};
template <>
struct Ops<16> {
  static __m512i add(__m512i a, __m512i b) { return _mm512_add_epi16(a, b); }
  static __m512i one() { return _mm512_set1_epi16(1); }
};
template <>
struct Ops<32> {
  static __m512i add(__m512i a, __m512i b) { return _mm512_add_epi32(a, b); }
  static __m512i one() { return _mm512_set1_epi32(1); }
};

struct Lookup {
  __m512i t0, t1, t2, t3;
  // 256-entry byte table: two 128-entry permutes and a select on bit 7.
  __m512i operator()(__m512i text) const {
    const __m512i lo = _mm512_permutex2var_epi8(t0, text, t1);
    const __m512i hi = _mm512_permutex2var_epi8(t2, text, t3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(text), lo, hi);
  }
};

// One text byte for one chain of lanes (rows of the pattern in the bits of
// each lane; the first row's horizontal input is +1, the table's first row).
template <int W>
inline void step(__m512i eq, __m512i& pv, __m512i& mv, __m512i one) {
  const __m512i xv = _mm512_or_si512(eq, mv);
  const __m512i sum = Ops<W>::add(_mm512_and_si512(eq, pv), pv);
  const __m512i xh = _mm512_ternarylogic_epi64(sum, pv, eq, 0xBE);  // (sum^pv)|eq
  const __m512i ph = _mm512_ternarylogic_epi64(mv, xh, pv, 0xF1);   // mv|~(xh|pv)
  const __m512i mh = _mm512_and_si512(pv, xh);
  const __m512i ph1 = _mm512_or_si512(Ops<W>::add(ph, ph), one);
  const __m512i mh1 = Ops<W>::add(mh, mh);
  pv = _mm512_ternarylogic_epi64(mh1, xv, ph1, 0xF1);  // mh1|~(xv|ph1)
  mv = _mm512_and_si512(ph1, xv);
}

// The pattern masks of the C = W/8 chains of a block from its classes.
template <int W>
inline void expand(__m512i cls, const __m512i* tbl, __m512i* eq);

template <>
inline void expand<8>(__m512i cls, const __m512i*, __m512i* eq) {
  eq[0] = cls;
}
template <>
inline void expand<16>(__m512i cls, const __m512i* tbl, __m512i* eq) {
  eq[0] = _mm512_permutexvar_epi16(
      _mm512_cvtepu8_epi16(_mm512_castsi512_si256(cls)), tbl[0]);
  eq[1] = _mm512_permutexvar_epi16(
      _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(cls, 1)), tbl[0]);
}
template <>
inline void expand<32>(__m512i cls, const __m512i* tbl, __m512i* eq) {
  eq[0] = _mm512_permutex2var_epi32(
      tbl[0], _mm512_cvtepu8_epi32(_mm512_castsi512_si128(cls)), tbl[1]);
  eq[1] = _mm512_permutex2var_epi32(
      tbl[0], _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(cls, 1)), tbl[1]);
  eq[2] = _mm512_permutex2var_epi32(
      tbl[0], _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(cls, 2)), tbl[1]);
  eq[3] = _mm512_permutex2var_epi32(
      tbl[0], _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(cls, 3)), tbl[1]);
}

// G blocks of one length, stepped together so that their chains overlap.
template <int W, int G>
void runGroup(const KernelView& v, size_t b0, const Tables& t, uint32_t* dist) {
  constexpr int C = W / 8;
  constexpr size_t kPerChain = kLanes / C;
  const Lookup lookup{_mm512_load_si512(t.byte_table),
                      _mm512_load_si512(t.byte_table + 64),
                      _mm512_load_si512(t.byte_table + 128),
                      _mm512_load_si512(t.byte_table + 192)};
  __m512i tbl[2];
  if constexpr (W == 16) tbl[0] = _mm512_load_si512(t.class_masks16);
  if constexpr (W == 32) {
    tbl[0] = _mm512_load_si512(t.class_masks);
    tbl[1] = _mm512_load_si512(t.class_masks + 16);
  }
  const __m512i one = Ops<W>::one();
  __m512i pv[G * C], mv[G * C];
  const LaneChunk* text[G];
  for (int g = 0; g < G; ++g) {
    text[g] = v.chunks + v.blocks[b0 + g].first_chunk;
    for (int c = 0; c < C; ++c) {
      pv[g * C + c] = _mm512_set1_epi32(-1);
      mv[g * C + c] = _mm512_setzero_si512();
    }
  }
  const uint32_t n = v.blocks[b0].length;
  for (uint32_t j = 0; j < n; ++j) {
    for (int g = 0; g < G; ++g) {
      const __m512i cls = lookup(_mm512_load_si512(text[g][j].bytes));
      __m512i eq[C];
      expand<W>(cls, tbl, eq);
      for (int c = 0; c < C; ++c) step<W>(eq[c], pv[g * C + c], mv[g * C + c], one);
    }
  }
  alignas(64) uint8_t pstore[64], mstore[64];
  for (int g = 0; g < G; ++g) {
    const uint32_t* keys = v.lane_key + (b0 + g) * kLanes;
    for (int c = 0; c < C; ++c) {
      _mm512_store_si512(pstore, pv[g * C + c]);
      _mm512_store_si512(mstore, mv[g * C + c]);
      const uint32_t* chain_keys = keys + c * kPerChain;
      finishChain<W>(pstore, mstore, kPerChain, n, t.m,
                     [chain_keys](size_t i) { return chain_keys[i]; }, dist);
    }
  }
}

template <int W>
void runAll(const KernelView& v, size_t first, size_t last, const Tables& t,
            uint32_t* dist) {
  constexpr int G = W == 8 ? 4 : W == 16 ? 2 : 1;
  size_t b = first;
  while (b < last) {
    const uint32_t n = v.blocks[b].length;
    if constexpr (G > 1) {
      if (b + G <= last && v.blocks[b + G - 1].length == n) {
        runGroup<W, G>(v, b, t, dist);
        b += G;
        continue;
      }
    }
    runGroup<W, 1>(v, b, t, dist);
    ++b;
  }
}

void run512(const KernelView& v, size_t first, size_t last, const Tables& t,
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

#pragma GCC diagnostic pop
#pragma GCC pop_options

namespace {

size_t distinctBytes(std::string_view pattern) {
  bool seen[256] = {};
  size_t count = 0;
  for (const char ch : pattern) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (!seen[c]) ++count;
    seen[c] = true;
  }
  return count;
}

}  // namespace

bool avx512Supported() {
  static const bool supported = __builtin_cpu_supports("avx512f") &&
                                __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("avx512vbmi");
  return supported;
}

// 32-bit lanes hold 32 pattern rows; the class tables hold 31 classes
// besides "absent".
bool avx512Fits(std::string_view pattern) {
  return pattern.size() <= 32 && distinctBytes(pattern) <= 31;
}

void distancesAvx512(const LaneBlocks& blocks, size_t first, size_t last,
                     std::string_view pattern, uint32_t* dist) {
  Tables t{};
  t.m = pattern.size();
  if (t.m <= 8) {
    for (size_t i = 0; i < t.m; ++i) {
      t.byte_table[static_cast<uint8_t>(pattern[i])] |=
          static_cast<uint8_t>(1u << i);
    }
  } else {
    uint8_t classes = 0;
    for (size_t i = 0; i < t.m; ++i) {
      uint8_t& cls = t.byte_table[static_cast<uint8_t>(pattern[i])];
      if (cls == 0) cls = ++classes;
      t.class_masks[cls] |= 1u << i;
      t.class_masks16[cls] = static_cast<uint16_t>(t.class_masks[cls]);
    }
  }
  run512(viewOf(blocks), first, last, t, dist);
}

}  // namespace rostrel
