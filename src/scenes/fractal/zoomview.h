// The zoom's view of frame n: start points and steps of both levels in 8.8 texels. Shared
// with the data generator, whose row-range table must agree with the renderer to the bit.
#pragma once

#include <cmath>
#include <cstdint>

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

// Every named value is single precision; the arithmetic between them is wider, as a float
// unit computes it before each store. Conversions truncate toward zero.
inline ZoomSteps zoomsteps(int n) {
  const float v = float(double(n) * 3.14159265358979323846 / 96);  // a quarter turn a cycle
  const float t = float(n % 48);
  const float fac = float(1 / (2 - double(t) / 48));
  const float si = float(std::sin(double(v))), co = float(std::cos(double(v)));
  const float fdx = float(-256 * double(si) / fac), fdy = float(256 * double(co) / fac);
  auto whole = [](double x) { return std::isfinite(x) ? int64_t(std::trunc(x)) : int64_t(0); };
  ZoomSteps z;
  z.sdx = whole(fdx);
  z.sdy = whole(fdy);
  z.kdx = whole(double(fdx) / 2);
  z.kdy = whole(double(fdy) / 2);
  // Texel (95.5, 95.5) of both levels at logical pixel (80, 60).
  z.shx = whole(24448 - 80 * double(fdy) - 60 * double(fdx));
  z.shy = whole(24448 + 80 * double(fdx) - 60 * double(fdy));
  z.khx = whole(24448 - 40 * double(fdy) - 30 * double(fdx));
  z.khy = whole(24448 + 40 * double(fdx) - 30 * double(fdy));
  z.tune = n % 48 > 45 ? 45 : n % 48;  // the table has 46 entries per column
  return z;
}

inline ZoomView zoomview(int n) {
  const ZoomSteps s = zoomsteps(n);
  return {uint16_t(s.shx), uint16_t(s.shy), uint16_t(s.sdx), uint16_t(s.sdy), uint16_t(s.khx),
          uint16_t(s.khy), uint16_t(s.kdx), uint16_t(s.kdy), uint8_t(s.tune)};
}

}  // namespace vq
