#include "scenes/voxel/asmvoxel.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "machine/helpers.h"
#include "machine/restart.h"
#include "scenes/voxel/copper.h"

namespace vq {

uint8_t* sseg = nullptr;
uint8_t* hseg = nullptr;
uint8_t* fseg = nullptr;
uint8_t* lseg = nullptr;
uint16_t voxpos = 0;
uint16_t voypos = 0;
uint8_t alti = 0;
uint8_t X = 0, Y = 0, TOP = 0, FRACTION = 0, FORRIGECOL = 0;
uint16_t TEMPAX = 0;

uint8_t LEAP[128] = {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
                     20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
                     20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
                     20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
                     20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
                     20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
                     20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20};
uint8_t* const leapright = LEAP;
VQ_RESTARTS(sseg, hseg, fseg, lseg, voxpos, voypos, alti, X, Y, TOP, FRACTION, FORRIGECOL, TEMPAX,
            LEAP);

namespace {

constexpr int near_steps = 31;  // steps 95..65 sample between two cells
constexpr int far_steps = 65;   // steps 64..0 take one cell
constexpr int steps = near_steps + far_steps;
constexpr int ray_bytes = 128 * steps * 3;
static_assert(std::endian::native == std::endian::little, "cells are read as y << 8 | x");

using u8x16 = uint8_t __attribute__((vector_size(16)));
using u16x8 = uint16_t __attribute__((vector_size(16)));

template <class V>
inline V load(const void* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V>
inline void store(void* p, V v) {
  std::memcpy(p, &v, sizeof v);
}
inline u8x16 splat(uint8_t b) {
  return u8x16{} + b;
}
inline u8x16 max(u8x16 a, u8x16 b) {
  return a > b ? a : b;
}
// Lane i takes lane i - s, the first s lanes 0.
template <int s>
inline u8x16 up(u8x16 v) {
  const u8x16 z{};
  if constexpr (s == 1)
    return __builtin_shufflevector(z, v, 0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                   30);
  else if constexpr (s == 2)
    return __builtin_shufflevector(z, v, 0, 1, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                   29);
  else if constexpr (s == 4)
    return __builtin_shufflevector(z, v, 0, 1, 2, 3, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                   27);
  else
    return __builtin_shufflevector(z, v, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
}
// Bytes 0..7 or 8..15 of v widened to 16 bits.
inline u16x8 low16(u8x16 v) {
  return (u16x8)__builtin_shufflevector(v, u8x16{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22,
                                        7, 23);
}
inline u16x8 high16(u8x16 v) {
  return (u16x8)__builtin_shufflevector(v, u8x16{}, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29,
                                        14, 30, 15, 31);
}
// The low bytes of two 16-bit vectors.
inline u8x16 narrow(u16x8 a, u16x8 b) {
  return __builtin_shufflevector((u8x16)a, (u8x16)b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24,
                                 26, 28, 30);
}
// One bit for each lane that is all ones.
inline uint32_t bits(u8x16 m) {
#if defined(__SSE2__)
  return uint32_t(_mm_movemask_epi8(__m128i(m)));
#elif defined(__wasm_simd128__)
  return wasm_i8x16_bitmask(v128_t(m));
#else
  uint64_t w[2];
  std::memcpy(w, &m, 16);
  const uint64_t lo = ((w[0] & 0x8040201008040201ull) * 0x0101010101010101ull) >> 56;
  const uint64_t hi = ((w[1] & 0x8040201008040201ull) * 0x0101010101010101ull) >> 56;
  return uint32_t(lo | hi << 8);
#endif
}

// The ray table by field, taken again whenever the table changes (the zoom borrows its bytes
// between landscapes), so that a column's cells come out of a few vector adds.
struct Rays {
  bool valid = false;
  uint8_t table[ray_bytes];
  alignas(16) uint8_t nx[128][32], ny[128][32], nf[128][32];  // near steps
  alignas(16) uint8_t fxy[128][144];                          // far steps: x, y pairs
};
Rays rays;
VQ_RESTARTS(rays);

// The projection table with each row twice over, taken again whenever the table changes: a
// row read from 256 - alt on gives at h the entry of relative height uint8_t(h - alt), so a
// step's row is two loads with no sum between them and no copy a frame. A cache line more
// than the two copies a row spreads the rows' hot lines over the cache's sets.
constexpr int row_bytes = 576;
struct Projection {
  bool valid = false;
  uint8_t table[steps * 256];
  uint8_t twice[steps * row_bytes];
};
Projection projection;
VQ_RESTARTS(projection);

// While held, the tables are taken once and not compared again.
bool held = false;
VQ_RESTARTS(held);

const uint8_t* turned(const uint8_t* lookup, uint8_t alt) {
  if (!projection.valid ||
      (!held && !same_bytes(projection.table, lookup, sizeof projection.table))) {
    std::memcpy(projection.table, lookup, sizeof projection.table);
    for (int y = 0; y < steps; ++y) {
      std::memcpy(projection.twice + y * row_bytes, lookup + y * 256, 256);
      std::memcpy(projection.twice + y * row_bytes + 256, lookup + y * 256, 256);
    }
    projection.valid = true;
  }
  return projection.twice + 256 - alt;
}

void take(const uint8_t* table) {
  if (rays.valid && (held || same_bytes(rays.table, table, ray_bytes))) return;
  std::memcpy(rays.table, table, ray_bytes);
  for (int c = 0; c < 128; ++c) {
    const uint8_t* e = table + c * steps * 3;
    for (int j = 0; j < near_steps; ++j, e += 3) {
      rays.nx[c][j] = e[0];
      rays.ny[c][j] = e[1];
      rays.nf[c][j] = e[2];
    }
    for (int j = 0; j < far_steps; ++j, e += 3) {
      rays.fxy[c][2 * j] = e[0];
      rays.fxy[c][2 * j + 1] = e[1];
    }
  }
  rays.valid = true;
}

// Eight lanes of (int8_t(d) * 256) / len truncated toward zero, len from 1 to 255. Exact in
// floats: the rounding error stays far below the 1 / len between a quotient and the next
// whole number.
inline u16x8 quotients(u16x8 d, u16x8 len) {
  using i16x8 = int16_t __attribute__((vector_size(16)));
  using i32x4 = int32_t __attribute__((vector_size(16)));
  using f32x4 = float __attribute__((vector_size(16)));
  const i16x8 num = (i16x8)(d << 8) >> 8 << 8;
  const i16x8 sign = num >> 15;
  const i16x8 zero{};
  const i16x8 l = (i16x8)len;
  const auto div = [](i16x8 n, i16x8 l) {
    return __builtin_convertvector(
        __builtin_convertvector((i32x4)n, f32x4) / __builtin_convertvector((i32x4)l, f32x4), i32x4);
  };
  const i32x4 q0 = div(__builtin_shufflevector(num, sign, 0, 8, 1, 9, 2, 10, 3, 11),
                       __builtin_shufflevector(l, zero, 0, 8, 1, 9, 2, 10, 3, 11));
  const i32x4 q1 = div(__builtin_shufflevector(num, sign, 4, 12, 5, 13, 6, 14, 7, 15),
                       __builtin_shufflevector(l, zero, 4, 12, 5, 13, 6, 14, 7, 15));
  return (u16x8)__builtin_shufflevector((i16x8)q0, (i16x8)q1, 0, 2, 4, 6, 8, 10, 12, 14);
}

// Sixteen pixels of an 8.8 ramp: the high bytes of acc, acc + inc, ..., the accumulator and
// its step packed as acc | inc << 16. Within a run the sums stay in 0..32767, so wider sums
// that saturate past the run's end give the run's own bytes; the bytes past it are garbage,
// which the next run, or the bytes put back above the column, cover.
inline void ramp16(uint8_t* out, uint32_t acc_inc) {
#if defined(__SSE2__)
  const __m128i pair = _mm_set1_epi32(int(acc_inc));
  const __m128i s0 = _mm_madd_epi16(pair, _mm_setr_epi16(1, 0, 1, 1, 1, 2, 1, 3));
  const __m128i s1 = _mm_madd_epi16(pair, _mm_setr_epi16(1, 4, 1, 5, 1, 6, 1, 7));
  const __m128i s2 = _mm_madd_epi16(pair, _mm_setr_epi16(1, 8, 1, 9, 1, 10, 1, 11));
  const __m128i s3 = _mm_madd_epi16(pair, _mm_setr_epi16(1, 12, 1, 13, 1, 14, 1, 15));
  const __m128i lo = _mm_srli_epi16(_mm_packs_epi32(s0, s1), 8);
  const __m128i hi = _mm_srli_epi16(_mm_packs_epi32(s2, s3), 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
#elif defined(__wasm_simd128__)
  const v128_t pair = wasm_i32x4_splat(int32_t(acc_inc));
  const v128_t s0 = wasm_i32x4_dot_i16x8(pair, wasm_i16x8_make(1, 0, 1, 1, 1, 2, 1, 3));
  const v128_t s1 = wasm_i32x4_dot_i16x8(pair, wasm_i16x8_make(1, 4, 1, 5, 1, 6, 1, 7));
  const v128_t s2 = wasm_i32x4_dot_i16x8(pair, wasm_i16x8_make(1, 8, 1, 9, 1, 10, 1, 11));
  const v128_t s3 = wasm_i32x4_dot_i16x8(pair, wasm_i16x8_make(1, 12, 1, 13, 1, 14, 1, 15));
  const v128_t lo = wasm_u16x8_shr(wasm_i16x8_narrow_i32x4(s0, s1), 8);
  const v128_t hi = wasm_u16x8_shr(wasm_i16x8_narrow_i32x4(s2, s3), 8);
  wasm_v128_store(out, wasm_u8x16_narrow_i16x8(lo, hi));
#else
  const uint16_t acc = uint16_t(acc_inc), inc = uint16_t(acc_inc >> 16);
  const u16x8 lo = {0, 1, 2, 3, 4, 5, 6, 7};
  const u16x8 step = u16x8{} + inc;
  const u16x8 a = acc + lo * step;
  const u16x8 b = a + (step << 3);
  store(out, __builtin_shufflevector((u8x16)a, (u8x16)b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23,
                                     25, 27, 29, 31));
#endif
}

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);  // little-endian, as the planes are
  return v;
}

// The slot between two cast ones, four rows a word: colours stay below 128, so the per-byte
// sums never carry into the next row. The slots never overlap, so the compiler may take
// several words at once.
inline void average(uint8_t* __restrict out, const uint8_t* __restrict a,
                    const uint8_t* __restrict b) {
  for (int g = 0; g < 256; g += 4) {
    const uint32_t avg = ((load32(a + g) + load32(b + g)) & 0xFEFEFEFEu) >> 1;
    std::memcpy(out + g, &avg, 4);
  }
}

// The slot pairs the view may show, [first, last]: those within reach of the page's centre,
// all of them for a reach of 127 or more.
struct Pairs {
  int first, last;
};
Pairs within_reach() {
  if (reach >= 127) return {0, 127};
  return {(128 - reach) >> 1, (128 + reach) >> 1};
}

}  // namespace

uint8_t reach = 128;
VQ_RESTARTS(reach);

void hold_tables(bool on) {
  held = on;
  rays.valid = false;
  projection.valid = false;
}

void asmvox() {
  take(copper);
  const uint8_t origx = uint8_t(voxpos >> 8);
  const uint8_t ofraction = uint8_t(voxpos);
  const uint8_t origy = uint8_t(voypos);
  const uint8_t alt = alti;
  uint8_t* const page = sseg;
  const uint8_t* const heights = hseg;
  const uint8_t* const colours = fseg;
  const uint8_t* const lookup = turned(lseg, alt);
  const u8x16 ox = splat(origx), oy = splat(origy), of = splat(ofraction);
  u8x16 oxy;
  for (int i = 0; i < 16; ++i) oxy[i] = i & 1 ? origy : origx;
  uint8_t top = 0, prev = 0;
  const auto column = [&](int c) {
    // The near cells: a fraction below the camera's borrows, which moves the pair right.
    alignas(16) uint16_t cell0[32], cell1[32];
    alignas(16) uint8_t frac[32], l0[32], l1[32];
    for (int h = 0; h < 32; h += 16) {
      const u8x16 fr = load<u8x16>(rays.nf[c] + h);
      const u8x16 x = load<u8x16>(rays.nx[c] + h) + ox - (u8x16)(fr < of);
      const u8x16 y = load<u8x16>(rays.ny[c] + h) + oy;
      const u8x16 x1 = x + 1;
      store(frac + h, fr - of);
      store(cell0 + h,
            __builtin_shufflevector(x, y, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
      store(cell0 + h + 8, __builtin_shufflevector(x, y, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13,
                                                   29, 14, 30, 15, 31));
      store(cell1 + h,
            __builtin_shufflevector(x1, y, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
      store(cell1 + h + 8, __builtin_shufflevector(x1, y, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13,
                                                   29, 14, 30, 15, 31));
    }
    alignas(16) uint8_t fcell_bytes[144];
    for (int i = 0; i < 144; i += 16) store(fcell_bytes + i, load<u8x16>(rays.fxy[c] + i) + oxy);
    // Every step's row and colour, without a branch: which steps show depends on the land,
    // and a guess at each of them costs more than the work it would skip. Eight steps a turn:
    // unrolled whole, the compiler packs the loads into vectors and takes them out again.
    alignas(16) uint8_t rows[steps + 1], cols[steps + 1];
    alignas(16) uint8_t k0[32], k1[32];
#pragma GCC unroll 8
    for (int j = 0; j < near_steps; ++j) {
      const uint8_t* proj = lookup + size_t(95 - j) * row_bytes;
      l0[j] = proj[heights[cell0[j]]];
      l1[j] = proj[heights[cell1[j]]];
      k0[j] = colours[cell0[j]];
      k1[j] = colours[cell1[j]];
    }
    l0[31] = l1[31] = k0[31] = k1[31] = 0;
    for (int h = 0; h < 32; h += 16) {
      const u8x16 f = load<u8x16>(frac + h), g = 255 - f;
      const u8x16 a = load<u8x16>(l0 + h), b = load<u8x16>(l1 + h);
      const u16x8 lo = (low16(f) * low16(a) + low16(g) * low16(b)) >> 8;
      const u16x8 hi = (high16(f) * high16(a) + high16(g) * high16(b)) >> 8;
      store(rows + h, narrow(lo, hi));
      // The colour weighs its cells one at a time, each product cut to its high byte.
      const u8x16 ca = load<u8x16>(k0 + h), cb = load<u8x16>(k1 + h);
      const u16x8 clo = ((low16(f) * low16(ca)) >> 8) + ((low16(g) * low16(cb)) >> 8);
      const u16x8 chi = ((high16(f) * high16(ca)) >> 8) + ((high16(g) * high16(cb)) >> 8);
      store(cols + h, narrow(clo, chi));
    }
    uint16_t fcell[far_steps];
    std::memcpy(fcell, fcell_bytes, sizeof fcell);
#pragma GCC unroll 8
    for (int j = 0; j < far_steps; ++j) {
      const uint8_t* proj = lookup + size_t(far_steps - 1 - j) * row_bytes;
      rows[near_steps + j] = proj[heights[fcell[j]]];
      cols[near_steps + j] = colours[fcell[j]];
    }
    // A step shows when its row is above every row before it: a running maximum, and the top
    // each step starts from. Each shown step's run is worked out sixteen steps at a time: its
    // colour before (0 when the step below was hidden), where its ramp starts and how it climbs.
    alignas(16) uint8_t from[steps];
    alignas(16) uint32_t runs[steps];  // accumulator | step << 16
    uint64_t shown[2] = {0, 0};
    u8x16 carry = splat(LEAP[c]);
    u8x16 before_colour{};
    for (int k = 0; k < steps; k += 16) {
      const u8x16 v = load<u8x16>(rows + k);
      u8x16 m = max(v, up<1>(v));
      m = max(m, up<2>(m));
      m = max(m, up<4>(m));
      m = max(m, up<8>(m));
      const u8x16 before = max(up<1>(m), carry);
      store(from + k, before);
      m = max(m, carry);
      const u8x16 hidden = (u8x16)(m == before);
      shown[k >> 6] |= uint64_t(~bits(hidden) & 0xFFFF) << (k & 63);
      carry = __builtin_shufflevector(m, m, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
                                      15, 15);
      const u8x16 c1 = load<u8x16>(cols + k), lit = c1 & ~hidden;
      const u8x16 p =
          up<1>(lit) | __builtin_shufflevector(before_colour, u8x16{}, 15, 16, 16, 16, 16, 16, 16,
                                               16, 16, 16, 16, 16, 16, 16, 16, 16);
      before_colour = lit;
      // Flat: one pixel, or after a hidden step. Two: the blend below the colour. Longer: a
      // ramp from the colour before, started half a step up.
      const u8x16 n = v - before;
      const u8x16 flat = (u8x16)(p == 0) | (u8x16)(n == 1);
      const u8x16 two = (u8x16)(n == 2) & ~flat, ramp = ~(flat | two);
      const u8x16 blend = (p & c1) + ((p ^ c1) >> 1);
      const u8x16 start = (c1 & flat) | (blend & two) | (p & ramp);
      // The ramp's climb, (c1 - p) * 256 / (n - 1); lanes that are no ramp divide by 1.
      // The far steps seldom show a ramp: the divisions only where one does.
      u16x8 qlo{}, qhi{};
      if (bits(ramp & ~hidden)) {
        const u8x16 len = n - 1;
        qlo = quotients(low16(c1 - p), low16(len | ((u8x16)(len == 0) & 1)));
        qhi = quotients(high16(c1 - p), high16(len | ((u8x16)(len == 0) & 1)));
      }
      const u8x16 rise = (c1 - blend) & two;
      const u8x16 half = splat(0x80);
      const u16x8 acc_lo = low16(half) | (low16(start) << 8);
      const u16x8 acc_hi = high16(half) | (high16(start) << 8);
      const u16x8 inc_lo = (qlo & (low16(ramp) * 0x101)) | (low16(rise) << 8);
      const u16x8 inc_hi = (qhi & (high16(ramp) * 0x101)) | (high16(rise) << 8);
      store(runs + k, __builtin_shufflevector(acc_lo, inc_lo, 0, 8, 1, 9, 2, 10, 3, 11));
      store(runs + k + 4, __builtin_shufflevector(acc_lo, inc_lo, 4, 12, 5, 13, 6, 14, 7, 15));
      store(runs + k + 8, __builtin_shufflevector(acc_hi, inc_hi, 0, 8, 1, 9, 2, 10, 3, 11));
      store(runs + k + 12, __builtin_shufflevector(acc_hi, inc_hi, 4, 12, 5, 13, 6, 14, 7, 15));
    }
    top = carry[0];
    prev = before_colour[15];
    // Each run as a ramp written sixteen pixels at a time; what a run's last store puts
    // above it the next run covers, and the bytes above the column's final top are put back.
    uint8_t* const slot = page + c * 512;
    const u8x16 above = load<u8x16>(slot + top);
    for (int w = 0; w < 2; ++w) {
      for (uint64_t left = shown[w]; left; left &= left - 1) {
        const int j = w * 64 + __builtin_ctzll(left);
        const unsigned n = unsigned(rows[j] - from[j]);
        uint8_t* out = slot + from[j];
        uint32_t run = runs[j];
        ramp16(out, run);
        if (n > 16) [[unlikely]] {
          for (unsigned k = 16; k < n; k += 16) {
            run = (run & 0xFFFF0000u) | uint16_t(run + 16 * (run >> 16));
            ramp16(out + k, run);
          }
        }
      }
    }
    store(slot + top, above);
    // A clean end above the column for the averaged slot; row 255 tells the sky where to start.
    std::memset(slot + top, 0, 4);
    slot[255] = uint8_t(top - 2);
  };
  // A pair's averaged slot needs the column to its right, and the sky of that one the top of
  // the column to its left; the last column always, for the scratch it leaves.
  const Pairs pairs = within_reach();
  const int first = pairs.first > 0 ? pairs.first - 1 : 0;
  const int last = pairs.last < 127 ? pairs.last + 1 : 127;
  for (int c = first; c <= last; ++c) column(c);
  if (last < 127) column(127);
  // The scratch as the last cast leaves it.
  X = 0;
  Y = 0;
  TOP = top;
  FRACTION = uint8_t(rays.nf[127][near_steps - 1] - ofraction);
  FORRIGECOL = prev;
}

void interpolate() {
  const Pairs pairs = within_reach();
  for (int c = pairs.first; c <= pairs.last; ++c)
    average(sseg + c * 512 + 256, sseg + c * 512, sseg + ((c + 1) & 127) * 512);
}

void asmsky(uint8_t* page, const uint8_t* sky, uint16_t base) {
  // Rows from..255 of a slot from sky offset `at` + from on. Sixteen bytes a store, the
  // lowest store overlapping the one above it; a short top or a source that wraps at 64 KiB
  // goes by plain copies.
  const auto copy = [sky](uint8_t* slot, uint16_t at, int from) {
    const int n = 256 - from;
    if (n >= 16 && at <= 65536 - 256) {
      const uint8_t* src = sky + at;
      for (int r = 240; r > from; r -= 16) store(slot + r, load<u8x16>(src + r));
      store(slot + from, load<u8x16>(src + from));
      return;
    }
    const uint16_t start = uint16_t(at + from);
    const int first = n < 65536 - start ? n : 65536 - start;
    std::memcpy(slot + from, sky + start, size_t(first));
    std::memcpy(slot + from + first, sky, size_t(n - first));
  };
  // One pair more than the view needs: the next frame's averages read the even slot to the
  // right of the last pair as this frame leaves it.
  Pairs pairs = within_reach();
  if (pairs.last < 127) ++pairs.last;
  const uint16_t start = base;
  base = uint16_t(base + 512 * pairs.first);
  uint8_t prev = page[((pairs.first + 127) & 127) * 512 + 255];
  for (int k = pairs.first; k <= pairs.last; ++k) {
    uint8_t* even = page + k * 512;
    uint8_t* odd = even + 256;
    const uint8_t s = even[255];
    const uint8_t m = s < prev ? s : prev;
    prev = s;
    copy(even, base, m);
    copy(odd, uint16_t(base + 256), m);
    base = uint16_t(base + 512);
  }
  TEMPAX = uint16_t(start + 128 * 512);  // where the pairs' walk ends
}

}  // namespace vq
