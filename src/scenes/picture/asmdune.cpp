#include "scenes/picture/asmdune.h"

#include <algorithm>
#include <cstring>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "machine/helpers.h"
#include "machine/restart.h"
#include "pc/pc.h"
#include "scenes/picture/dunemap.h"

namespace vq::asmdune {

uint8_t* dune_map = nullptr;
uint8_t* dune_buffer = nullptr;
uint8_t* dune_light = nullptr;
uint16_t dunepl1 = 0, dunepl2 = 0, dunepl3 = 0;
uint16_t duneplus = 0;
VQ_RESTARTS(dune_map, dune_buffer, dune_light, dunepl1, dunepl2, dunepl3, duneplus);

namespace {
constexpr int kRows = 202, kPitch = 324, kMapPitch = 512, kWindowRow = 64;
}

namespace {
// The buffer is never the map, so the compiler may take 16 bytes at a time; the row is cut
// where that width ends, which it then needs no leftover loop for.
inline void straight(uint8_t* __restrict out, const uint8_t* __restrict s1,
                     const uint8_t* __restrict s2, const uint8_t* __restrict s3) {
  constexpr int kWide = kPitch / 16 * 16;
  for (int j = 0; j < kWide; ++j) out[j] = std::max(std::max(s1[j], s2[j]), s3[j]);
  for (int j = kWide; j < kPitch; ++j) out[j] = std::max(std::max(s1[j], s2[j]), s3[j]);
}
}  // namespace

void makeplasma() {
  // Offsets are 16-bit inside each row's window, so a read never leaves the map.
  const uint16_t o1 = dunepl1, o2 = uint16_t(dunepl2 + 2), o3 = uint16_t(dunepl3 + 2);
  const bool wraps = o1 + kPitch > 65536 || o2 + kPitch > 65536 || o3 + kPitch > 65536;
  for (int r = 0; r < kRows; ++r) {
    const uint8_t* w = dune_map + (kWindowRow + r) * kMapPitch;
    uint8_t* out = dune_buffer + r * kPitch;
    if (!wraps) {  // every offset drawall makes: straight runs the compiler can widen
      straight(out, w + o1, w + o2, w + o3);
      continue;
    }
    for (uint16_t j = 0; j < kPitch; ++j)
      out[j] = std::max(std::max(w[uint16_t(o1 + j)], w[uint16_t(o2 + j)]), w[uint16_t(o3 + j)]);
  }
}

namespace {
using u8x16 = uint8_t __attribute__((vector_size(16)));
using u16x8 = uint16_t __attribute__((vector_size(16)));

// A frame's shaded rows, written whole before they go to the screen.
uint8_t shaded[200 * 320];
VQ_RESTARTS(shaded);

// The table fixlight fills, to know it when drawrelieff is given it.
uint8_t shading_table[65536];
bool shading_made = false;
VQ_RESTARTS(shading_table, shading_made);

const uint8_t* shading() {
  if (!shading_made) {
    relief::fixlight(shading_table);
    shading_made = true;
  }
  return shading_table;
}

// Byte sums and differences held to 0..255, and the mean rounded down: one instruction or
// two each where the target has them.
u8x16 add_sat(u8x16 a, u8x16 b) {
#if defined(__wasm_simd128__)
  return u8x16(wasm_u8x16_add_sat(v128_t(a), v128_t(b)));
#elif defined(__SSE2__)
  return u8x16(_mm_adds_epu8(__m128i(a), __m128i(b)));
#else
  const u8x16 s = a + b;
  return s | u8x16(s < a);
#endif
}
u8x16 sub_sat(u8x16 a, u8x16 b) {
#if defined(__wasm_simd128__)
  return u8x16(wasm_u8x16_sub_sat(v128_t(a), v128_t(b)));
#elif defined(__SSE2__)
  return u8x16(_mm_subs_epu8(__m128i(a), __m128i(b)));
#else
  return (a - b) & u8x16(a >= b);
#endif
}
u8x16 mean(u8x16 a, u8x16 b) {
#if defined(__wasm_simd128__)
  return u8x16(wasm_u8x16_avgr(v128_t(a), v128_t(b))) - ((a ^ b) & 1);
#elif defined(__SSE2__)
  return u8x16(_mm_avg_epu8(__m128i(a), __m128i(b))) - ((a ^ b) & 1);
#else
  return (a & b) + ((a ^ b) >> 1);
#endif
}

// A row by fixlight's rule itself, sixteen pixels a step in bytes: with a the height and b
// the one two to its left, (a - b) + c for c = ((a + b) >> 3) + 128 (128 to 191) is c plus
// the rise, held to 255, less the fall, held to 0 (one of them is 0).
void computed_row(const uint8_t* __restrict row, uint8_t* __restrict line, uint16_t plus) {
  for (int x = 0; x < 320; x += 16) {
    u8x16 a, b;
    std::memcpy(&b, row + x, 16);
    std::memcpy(&a, row + x + 2, 16);
    const u8x16 c = (mean(a, b) >> 2) | 128;
    u8x16 res = sub_sat(add_sat(c, sub_sat(a, b)), sub_sat(b, a));
    res -= ((a | b) == 0) & 5;  // a = b = 0
    const u8x16 shade = res >> 2;
    u16x8 pairs;
    std::memcpy(&pairs, &shade, 16);
    pairs += plus;  // as 16-bit sums: a carry out of the low byte reaches the high byte
    std::memcpy(line + x, &pairs, 16);
  }
}

// A row through any table: the indices built wide first, then one lookup a pixel.
void looked_up_row(const uint8_t* __restrict row, const uint8_t* __restrict light,
                   uint8_t* __restrict line, uint16_t plus) {
  uint16_t index[320];
  for (int x = 0; x < 320; ++x) index[x] = uint16_t(row[x + 2] << 8 | row[x]);
  for (int x = 0; x < 320; x += 2) {
    // One 16-bit sum per pair: a carry out of the low byte reaches the high byte.
    const uint16_t pair = uint16_t((light[index[x]] | light[index[x + 1]] << 8) + plus);
    std::memcpy(line + x, &pair, 2);
  }
}
}  // namespace

void drawrelieff() {
  const uint8_t* const light = dune_light;
  const uint16_t plus = duneplus;
  // The scene's own table is worked out faster than it is looked up; a 64 KiB compare a
  // frame makes sure it is that one.
  const bool computed = same_bytes(light, shading(), 65536);
  for (int y = 0; y < 200; ++y) {
    const uint8_t* row = dune_buffer + y * kPitch;
    uint8_t* const line = shaded + 320 * y;
    if (computed)
      computed_row(row, line, plus);
    else
      looked_up_row(row, light, line, plus);
  }
  // The rows follow each other on the screen: one run of their stores, in order.
  pc::vwrite_run(0, shaded, sizeof shaded);
}

}  // namespace vq::asmdune
