#include "scenes/voxel/asmvoxel.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void take(const uint8_t* table) {
  if (rays.valid && std::memcmp(rays.table, table, ray_bytes) == 0) return;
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

// q = ceil(2^32 / d): (n * q) >> 32 is n / d rounded down for every n up to 2^15 and d up
// to 255, the excess n * (q - 2^32 / d) / 2^32 staying below 2^-17, short of the 1/d that
// separates n / d from the next whole number.
struct Reciprocals {
  uint32_t q[256];
  constexpr Reciprocals() : q() {
    for (uint32_t d = 1; d < 256; ++d) q[d] = uint32_t((0xFFFFFFFFull + d) / d);
  }
};
constexpr Reciprocals reciprocal;

// (diff * 256) / len truncated toward zero, without a division on every visible step.
inline int16_t ramp_step(int diff, unsigned len) {
  const uint32_t num = uint32_t(diff < 0 ? -diff : diff) << 8;
  const int32_t q = int32_t((uint64_t(num) * reciprocal.q[len]) >> 32);
  return int16_t(diff < 0 ? -q : q);
}

// Sixteen pixels of an 8.8 ramp from `acc`: the high bytes of acc, acc + inc, ...
inline void ramp16(uint8_t* out, uint16_t acc, uint16_t inc) {
  const u16x8 lo = {0, 1, 2, 3, 4, 5, 6, 7};
  const u16x8 step = u16x8{} + inc;
  const u16x8 a = acc + lo * step;
  const u16x8 b = a + (step << 3);
  store(out, __builtin_shufflevector((u8x16)a, (u8x16)b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23,
                                     25, 27, 29, 31));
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

}  // namespace

void asmvox() {
  take(copper);
  const uint8_t origx = uint8_t(voxpos >> 8);
  const uint8_t ofraction = uint8_t(voxpos);
  const uint8_t origy = uint8_t(voypos);
  const uint8_t alt = alti;
  uint8_t* const page = sseg;
  const uint8_t* const heights = hseg;
  const uint8_t* const colours = fseg;
  const uint8_t* const lookup = lseg;
  const u8x16 ox = splat(origx), oy = splat(origy), of = splat(ofraction);
  u8x16 oxy;
  for (int i = 0; i < 16; ++i) oxy[i] = i & 1 ? origy : origx;
  uint8_t top = 0, prev = 0;
  for (int c = 0; c < 128; ++c) {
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
    // Every step's row, without a branch: which steps show depends on the land, and a guess
    // at each of them costs more than the work it would skip.
    alignas(16) uint8_t rows[steps + 1];
#pragma GCC unroll 31
    for (int j = 0; j < near_steps; ++j) {
      const uint8_t* proj = lookup + (95 - j) * 256;
      l0[j] = proj[uint8_t(heights[cell0[j]] - alt)];
      l1[j] = proj[uint8_t(heights[cell1[j]] - alt)];
    }
    for (int h = 0; h < 32; h += 16) {
      const u8x16 f = load<u8x16>(frac + h), g = 255 - f;
      const u8x16 a = load<u8x16>(l0 + h), b = load<u8x16>(l1 + h);
      const u16x8 lo = (low16(f) * low16(a) + low16(g) * low16(b)) >> 8;
      const u16x8 hi = (high16(f) * high16(a) + high16(g) * high16(b)) >> 8;
      store(rows + h, narrow(lo, hi));
    }
    uint16_t fcell[far_steps];
    std::memcpy(fcell, fcell_bytes, sizeof fcell);
#pragma GCC unroll 65
    for (int j = 0; j < far_steps; ++j)
      rows[near_steps + j] = lookup[(far_steps - 1 - j) * 256 + uint8_t(heights[fcell[j]] - alt)];
    // A step shows when its row is above every row before it: a running maximum, and the top
    // each step starts from.
    alignas(16) uint8_t from[steps];
    uint64_t shown[2] = {0, 0};
    u8x16 carry = splat(LEAP[c]);
    for (int k = 0; k < steps; k += 16) {
      const u8x16 v = load<u8x16>(rows + k);
      u8x16 m = max(v, up<1>(v));
      m = max(m, up<2>(m));
      m = max(m, up<4>(m));
      m = max(m, up<8>(m));
      const u8x16 before = max(up<1>(m), carry);
      store(from + k, before);
      m = max(m, carry);
      shown[k >> 6] |= uint64_t(~bits((u8x16)(m == before)) & 0xFFFF) << (k & 63);
      carry = __builtin_shufflevector(m, m, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
                                      15, 15);
    }
    top = carry[0];
    // Each run as a ramp written sixteen pixels at a time; what a run's last store puts
    // above it the next run covers, and the bytes above the column's final top are put back.
    uint8_t* const slot = page + c * 512;
    const u8x16 above = load<u8x16>(slot + top);
    int last = -2;
    prev = 0;
    const auto draw = [&](int j, uint8_t c1) {
      const unsigned n = unsigned(rows[j] - from[j]);
      // The colour before: 0 when the step below was hidden.
      const unsigned p = prev & (0u - unsigned(last == j - 1));
      last = j;
      prev = c1;
      // Flat: one pixel, or after a hidden step. Two: the blend below the colour. Longer: a
      // ramp from the colour before, started half a step up. Chosen by masks: which one it is
      // depends on the land, and a branch would guess wrong too often.
      const unsigned flat = 0u - unsigned((p == 0) | (n == 1));
      const unsigned two = (0u - unsigned(n == 2)) & ~flat;
      const unsigned blend = (p + c1) >> 1;
      const unsigned ramp = uint16_t(ramp_step(int8_t(c1 - p), n - 1));
      const unsigned start = (c1 & flat) | (blend & two) | (p & ~(flat | two));
      const uint16_t inc = uint16_t((((c1 - blend) << 8) & two) | (ramp & ~(flat | two)));
      uint16_t acc = uint16_t(start << 8 | 0x80);
      uint8_t* out = slot + from[j];
      unsigned k = 0;
      do {
        ramp16(out + k, acc, inc);
        acc = uint16_t(acc + 16 * inc);
      } while ((k += 16) < n);
    };
    // The near steps (the low bits) weigh their two cells, the far ones take one.
    const uint64_t near_mask = (uint64_t(1) << near_steps) - 1;
    for (uint64_t left = shown[0] & near_mask; left; left &= left - 1) {
      const int j = __builtin_ctzll(left);
      const unsigned f = frac[j], g = 255 - f;
      draw(j, uint8_t(((colours[cell0[j]] * f) >> 8) + ((colours[cell1[j]] * g) >> 8)));
    }
    for (int w = 0; w < 2; ++w) {
      for (uint64_t left = shown[w] & (w ? ~uint64_t(0) : ~near_mask); left; left &= left - 1) {
        const int j = w * 64 + __builtin_ctzll(left);
        draw(j, colours[fcell[j - near_steps]]);
      }
    }
    if (last != steps - 1) prev = 0;
    store(slot + top, above);
    // A clean end above the column for the averaged slot; row 255 tells the sky where to start.
    std::memset(slot + top, 0, 4);
    slot[255] = uint8_t(top - 2);
  }
  // The scratch as the last cast leaves it.
  X = 0;
  Y = 0;
  TOP = top;
  FRACTION = uint8_t(rays.nf[127][near_steps - 1] - ofraction);
  FORRIGECOL = prev;
}

void interpolate() {
  for (int c = 0; c < 128; ++c)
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
  uint8_t prev = page[254 * 256 + 255];
  for (int k = 0; k < 128; ++k) {
    uint8_t* even = page + k * 512;
    uint8_t* odd = even + 256;
    const uint8_t s = even[255];
    const uint8_t m = s < prev ? s : prev;
    prev = s;
    copy(even, base, m);
    copy(odd, uint16_t(base + 256), m);
    base = uint16_t(base + 512);
  }
  TEMPAX = base;
}

}  // namespace vq
