#include "scenes/fractal/asmzoom.h"

#include "pc/pc.h"
#include "video/xgraf.h"

namespace vq {

const uint8_t* farfrac1 = nullptr;
const uint8_t* farfrac2 = nullptr;
const uint8_t* fartwist = nullptr;
uint16_t fartune = 0, farvram = 0xA000;
uint16_t shx, shy, sdx, sdy, khx, khy, kdx, kdy;
uint16_t topx, topy, lines;

namespace {
constexpr int rows = 120;

// A plane holds rows 0 to 191 only; what lies below (or above, wrapped) is colour 0.
inline uint8_t texel(const uint8_t* plane, uint16_t x, uint16_t y) {
  return y < 192 * 256 ? plane[(y & 0xFF00) | (x >> 8)] : 0;
}

enum class Part { inner, above, below };

void pass(int p, Part part) {
  const bool fine = part == Part::inner;
  const uint8_t* plane = fine ? farfrac1 : farfrac2;
  const uint16_t dx = fine ? sdx : kdx, dy = fine ? sdy : kdy;
  mapmask(p ? 0x0C : 0x03);
  topx = uint16_t((fine ? shx : khx) + p * dy);
  topy = uint16_t((fine ? shy : khy) - p * dx);
  const uint16_t base = uint16_t((farvram - 0xA000) << 4);
  const uint8_t* entry = fartwist + p * 92 + fartune * 2;
  for (lines = 80; lines > 0; --lines, entry += 184) {
    const int k = 80 - lines;
    const int a = entry[0], b = entry[1];
    int from = 0, to = 0;
    switch (part) {
      case Part::inner:
        from = a, to = b;
        break;
      case Part::above:
        from = 0, to = a;
        break;
      case Part::below:
        from = b, to = rows;
        break;
    }
    if (from < to) {
      uint16_t x = uint16_t(topx + from * dx), y = uint16_t(topy + from * dy);
      uint16_t at = uint16_t(base + from * 80 + k);
      for (int r = from; r < to; ++r) {
        pc::vwrite(at, texel(plane, x, y));
        at = uint16_t(at + 80);
        x = uint16_t(x + dx);
        y = uint16_t(y + dy);
      }
    }
    topx = uint16_t(topx + 2 * dy);
    topy = uint16_t(topy - 2 * dx);
  }
}
}  // namespace

void asmzoom() {
  pass(0, Part::inner);
  pass(1, Part::inner);
  pass(0, Part::above);
  pass(1, Part::above);
  pass(0, Part::below);
  pass(1, Part::below);
}

}  // namespace vq
