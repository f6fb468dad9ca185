#include "scenes/picture/asmdune.h"

#include <algorithm>
#include <cstring>

#include "pc/pc.h"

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

void drawrelieff() {
  const uint8_t* const light = dune_light;
  const uint16_t plus = duneplus;
  for (uint16_t y = 0; y < 200; ++y) {
    const uint8_t* row = dune_buffer + y * kPitch;
    uint8_t line[320];
    for (uint16_t x = 0; x < 320; x += 2) {
      // Heights x to x + 3 in one load (little-endian): each shade takes a height and the
      // one two to its right.
      uint32_t h;
      std::memcpy(&h, row + x, 4);
      const uint8_t lo = light[(h >> 8 & 0xFF00) | (h & 0xFF)];
      const uint8_t hi = light[(h >> 16 & 0xFF00) | (h >> 8 & 0xFF)];
      // One 16-bit sum per pair: a carry out of the low byte reaches the high byte.
      const uint16_t pair = uint16_t((lo | hi << 8) + plus);
      std::memcpy(line + x, &pair, 2);
    }
    pc::vwrite_run(uint16_t(320 * y), line, 320);  // the row as its word stores, in order
  }
}

}  // namespace vq::asmdune
