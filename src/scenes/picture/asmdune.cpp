#include "scenes/picture/asmdune.h"

#include <algorithm>
#include <cstring>

#include "pc/pc.h"
#include "scenes/picture/dune.h"

namespace vq::asmdune {

uint8_t* dune_map = nullptr;
uint8_t* dune_buffer = nullptr;
uint8_t* dune_light = nullptr;
uint16_t dunepl1 = 0, dunepl2 = 0, dunepl3 = 0;
uint16_t duneplus = 0;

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
using u16x8 = uint16_t __attribute__((vector_size(16)));
using i16x8 = int16_t __attribute__((vector_size(16)));

// The table fixlight fills, to know it when drawrelieff is given it.
const uint8_t* shading() {
  static const auto* const table = [] {
    static uint8_t t[65536];
    relief::fixlight(t);
    return t;
  }();
  return table;
}

// fixlight's rule on eight heights a with their left neighbours b (0 to 255 each).
inline i16x8 shade(i16x8 a, i16x8 b) {
  constexpr i16x8 zero{}, top = zero + 255;
  const i16x8 sum = a + b;
  i16x8 res = a - b + (sum >> 3) + 128;
  res = res > top ? top : res;
  res = res < zero ? zero : res;
  res -= (sum == 0) & 5;
  return res >> 2;
}

// A row by the rule itself: sixteen pixels a step, the even ones in the low bytes of the
// pairs and the odd ones in the high bytes, so no lookups and no repacking.
void computed_row(const uint8_t* __restrict row, uint8_t* __restrict line, uint16_t plus) {
  for (int x = 0; x < 320; x += 16) {
    u16x8 left, here;
    std::memcpy(&left, row + x, 16);
    std::memcpy(&here, row + x + 2, 16);
    const i16x8 even = shade(i16x8(here & 0xFF), i16x8(left & 0xFF));
    const i16x8 odd = shade(i16x8(here >> 8), i16x8(left >> 8));
    const u16x8 pairs = u16x8(even | odd << 8) + plus;  // as 16-bit sums: carries cross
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
  const bool computed = std::memcmp(light, shading(), 65536) == 0;
  for (uint16_t y = 0; y < 200; ++y) {
    const uint8_t* row = dune_buffer + y * kPitch;
    uint8_t line[320];
    if (computed)
      computed_row(row, line, plus);
    else
      looked_up_row(row, light, line, plus);
    pc::vwrite_run(uint16_t(320 * y), line, 320);  // the row as its word stores, in order
  }
}

}  // namespace vq::asmdune
