#include "scenes/fractal/asmifs.h"

#include <cstring>

#include "pc/pc.h"

namespace vq::asmifs {

uint8_t* segptr = nullptr;
uint16_t ifsx = 0, ifsy = 0;
int16_t ifsdx = 0, ifsdy = 0;
uint16_t ifslen = 0;
uint8_t ifslev = 0;
uint16_t skheight = 0;
uint8_t* writepage32 = nullptr;

namespace {
constexpr uint8_t kShadow = 0x40;

// Twigs are single pixels, everything nearer the trunk a 2 x 2 square.
void dot(uint8_t* p, uint16_t o, uint8_t colour) {
  p[o] = colour;
  p[uint16_t(o + skheight)] |= kShadow;
}

void square(uint8_t* p, uint16_t o, uint8_t colour) {
  p[o] = colour;
  p[uint16_t(o + 1)] = colour;
  p[uint16_t(o + 256)] = colour;
  p[uint16_t(o + 257)] = colour;
  const uint16_t s = uint16_t(o + skheight);
  p[s] |= kShadow;
  p[uint16_t(s + 1)] |= kShadow;
  p[uint16_t(s + 256)] |= kShadow;
  p[uint16_t(s + 257)] |= kShadow;
}

using Form = void (*)(uint8_t*, uint16_t, uint8_t);
constexpr Form kForms[8] = {square, square, square, square, square, square, square, dot};
}  // namespace

void asmifs() {
  const uint8_t colour = uint8_t(128 + ifslev);
  const Form form = kForms[ifslev & 7];
  uint8_t* const p = segptr;
  uint16_t x = ifsx, y = ifsy;
  for (int n = ifslen >> 8; n > 0; --n) {
    form(p, uint16_t((y & 0xFF00) | (x >> 8)), colour);
    x = uint16_t(x + ifsdx);
    y = uint16_t(y + ifsdy);
  }
  ifsx = x;
  ifsy = y;
}

void blanker(uint16_t rows) {
  std::memset(writepage32, 0, size_t(rows) * 256);
}

void onestrip(const uint8_t* from, uint8_t* to) {
  std::memcpy(to, from, 256);
}

void drawpage32(const uint8_t* plane) {
  for (uint16_t row = 0; row < 200; ++row) {
    const uint8_t* src = plane + row * 256;
    const uint16_t dst = uint16_t(32 + row * 320);
    pc::vwrite_run(dst, src, 256);  // as four-byte moves, low byte first
  }
}

}  // namespace vq::asmifs
