// One branch of the fractal tree into its 256 x 256 plane, inline for the tree's recursion:
// some 800 branches a frame, of four points or so each.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vq::asmifs {

namespace detail {
constexpr uint8_t kShadow = 0x40;

// Two neighbouring bytes of the plane, o and o + 1 (wrapping), as one store wherever they
// are adjacent in memory.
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
[[gnu::always_inline]] inline void walk(uint8_t* __restrict p, uint16_t& x_io, uint16_t& y_io,
                                        int16_t dx, int16_t dy, int n, uint16_t sk,
                                        uint8_t colour) {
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
}  // namespace detail

// `len` >> 8 points from (x, y) by (dx, dy), in 8.8, each in colour 128 + level (a 2 x 2
// square below level 7, a pixel at it) and its shadow `sk` on ORed with 40h; the point after
// the last back in x and y.
inline void branch(uint8_t* plane, uint16_t& x, uint16_t& y, int16_t dx, int16_t dy, uint16_t len,
                   uint8_t level, uint16_t sk) {
  const uint8_t colour = uint8_t(128 + level);
  const int n = len >> 8;
  if ((level & 7) == 7)
    detail::walk<detail::Dot>(plane, x, y, dx, dy, n, sk, colour);
  else
    detail::walk<detail::Square>(plane, x, y, dx, dy, n, sk, colour);
}

// The same for a level fixed in the code, drawn in place.
template <int Level>
[[gnu::always_inline]] inline void branch(uint8_t* plane, uint16_t& x, uint16_t& y, int16_t dx,
                                          int16_t dy, uint16_t len, uint16_t sk) {
  using Form = std::conditional_t<(Level & 7) == 7, detail::Dot, detail::Square>;
  detail::walk<Form>(plane, x, y, dx, dy, len >> 8, sk, uint8_t(128 + Level));
}

}  // namespace vq::asmifs
