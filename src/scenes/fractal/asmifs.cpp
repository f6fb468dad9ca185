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

// Two neighbouring bytes of the plane, o and o + 1 (wrapping), as one access where they are
// adjacent in memory: the plane is one loop's worth of stores and loads fewer a point.
inline void put2(uint8_t* p, uint16_t o, uint8_t colour) {
  if (o != 0xFFFF) [[likely]] {
    const uint16_t w = uint16_t(colour * 0x0101);
    std::memcpy(p + o, &w, 2);
  } else {
    p[0xFFFF] = colour;
    p[0] = colour;
  }
}

// Twigs are single pixels, everything nearer the trunk a 2 x 2 square. The four colour
// bytes are distinct and so are the four shadow bytes, so only colour before shadow counts;
// at height 0 the shadow falls on the colour itself.
struct Dot {
  static void draw(uint8_t* p, uint16_t o, uint16_t sk, uint8_t colour) {
    p[o] = colour;
    p[uint16_t(o + sk)] |= kShadow;
  }
  static void flat(uint8_t* p, uint16_t o, uint8_t colour) { p[o] = colour | kShadow; }
};

struct Square {
  static void draw(uint8_t* p, uint16_t o, uint16_t sk, uint8_t colour) {
    put2(p, o, colour);
    put2(p, uint16_t(o + 256), colour);
    const uint16_t s = uint16_t(o + sk);
    p[s] |= kShadow;
    p[uint16_t(s + 1)] |= kShadow;
    p[uint16_t(s + 256)] |= kShadow;
    p[uint16_t(s + 257)] |= kShadow;
  }
  static void flat(uint8_t* p, uint16_t o, uint8_t colour) {
    put2(p, o, colour | kShadow);
    put2(p, uint16_t(o + 256), colour | kShadow);
  }
};

template <class Form>
void walk(uint8_t* __restrict p, uint16_t& x_io, uint16_t& y_io, int16_t dx, int16_t dy, int n,
          uint16_t sk, uint8_t colour) {
  uint16_t x = x_io, y = y_io;
  if (sk == 0) {
    for (; n > 0; --n) {
      Form::flat(p, uint16_t((y & 0xFF00) | (x >> 8)), colour);
      x = uint16_t(x + dx);
      y = uint16_t(y + dy);
    }
  } else {
    for (; n > 0; --n) {
      Form::draw(p, uint16_t((y & 0xFF00) | (x >> 8)), sk, colour);
      x = uint16_t(x + dx);
      y = uint16_t(y + dy);
    }
  }
  x_io = x;
  y_io = y;
}
}  // namespace

void branch(uint16_t& x, uint16_t& y, int16_t dx, int16_t dy, uint16_t len, uint8_t level) {
  const uint8_t colour = uint8_t(128 + level);
  const int n = len >> 8;
  if ((level & 7) == 7)
    walk<Dot>(segptr, x, y, dx, dy, n, skheight, colour);
  else
    walk<Square>(segptr, x, y, dx, dy, n, skheight, colour);
}

void asmifs() {
  branch(ifsx, ifsy, ifsdx, ifsdy, ifslen, ifslev);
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
