// The zoom's view of frame n: start points and steps of both levels in 8.8 texels. Shared
// with the data generator, whose row-range table must agree with the renderer to the bit.
#pragma once

#include <cmath>
#include <cstdint>

#include "machine/fmath.h"

namespace vq {

struct ZoomView {
  uint16_t shx, shy, sdx, sdy;  // finer level: start point and step per screen row
  uint16_t khx, khy, kdx, kdy;  // coarser level
  uint8_t tune;                 // row-range table index, 0..45
};

// The same values before they are cut to 16 bits, as whole texel steps of 1/256: the data
// generator needs to know where a sample really lies, not only where it wraps to.
struct ZoomSteps {
  int64_t shx, shy, sdx, sdy, khx, khy, kdx, kdy;
  int tune;
};

// Every named value is single precision and so is the arithmetic between them, as the
// float operands give it; only the angle is formed from pi at double precision before it is
// stored. Conversions truncate toward zero.
inline ZoomSteps zoomsteps(int n) {
  const float v = float(n * 3.14159265358979323846 / 96);  // a quarter turn a cycle
  const float t = float(n % 48);
  const float fac = 1 / (2 - t / 48);
  const float si = vq::sin(v), co = vq::cos(v);
  const float fdx = -256 * si / fac, fdy = 256 * co / fac;
  auto whole = [](float x) { return std::isfinite(x) ? int64_t(std::trunc(x)) : int64_t(0); };
  ZoomSteps z;
  z.sdx = whole(fdx);
  z.sdy = whole(fdy);
  z.kdx = whole(fdx / 2);
  z.kdy = whole(fdy / 2);
  // Texel (95.5, 95.5) of both levels at logical pixel (80, 60).
  z.shx = whole(24448 - 80 * fdy - 60 * fdx);
  z.shy = whole(24448 + 80 * fdx - 60 * fdy);
  z.khx = whole(24448 - 40 * fdy - 30 * fdx);
  z.khy = whole(24448 + 40 * fdx - 30 * fdy);
  z.tune = n % 48 > 45 ? 45 : n % 48;  // the table has 46 entries per column
  return z;
}

inline ZoomView zoomview(int n) {
  const ZoomSteps s = zoomsteps(n);
  return {uint16_t(s.shx), uint16_t(s.shy), uint16_t(s.sdx), uint16_t(s.sdy), uint16_t(s.khx),
          uint16_t(s.khy), uint16_t(s.kdx), uint16_t(s.kdy), uint8_t(s.tune)};
}

}  // namespace vq
