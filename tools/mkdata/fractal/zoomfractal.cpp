#include "mkdata/fractal/zoomfractal.h"

#include <cmath>

namespace mkdata::zoom {

namespace {
// A Misiurewicz point in the seahorse valley (preperiod 24, period 2): its neighbourhood is
// the same double spiral at every scale, turned a little further at each one.
constexpr double kCentreRe = -0.77568376800905381, kCentreIm = 0.13646736829469011;
constexpr double kWidth0 = 0.06;  // level 0: the valley between seahorse tails
constexpr int kMaxIter = 3000;
constexpr double kBail = 1e6;
// Colour steps per iteration of the smooth escape count: the ramp turns once in about 125
// iterations, slow enough that a doubled pixel mostly matches its four finer ones.
constexpr double kStepsPerIter = 2.0;
// Edge: closer to the set than this fraction of a pixel draws as colour 0.
constexpr double kEdge = 0.35;

bool in_main_parts(double x, double y) {
  const double q = (x - 0.25) * (x - 0.25) + y * y;
  if (q * (q + (x - 0.25)) <= 0.25 * y * y) return true;  // main cardioid
  return (x + 1) * (x + 1) + y * y <= 1.0 / 16;           // period-2 disc
}

uint8_t sample(double cr, double ci, double pixel) {
  if (in_main_parts(cr, ci)) return 0;
  double zr = 0, zi = 0, dr = 0, di = 0;
  int n = 0;
  for (; n < kMaxIter; ++n) {
    const double ndr = 2 * (zr * dr - zi * di) + 1, ndi = 2 * (zr * di + zi * dr);
    dr = ndr;
    di = ndi;
    const double nr = zr * zr - zi * zi + cr;
    zi = 2 * zr * zi + ci;
    zr = nr;
    if (zr * zr + zi * zi > kBail) break;
  }
  if (n == kMaxIter) return 0;
  const double m2 = zr * zr + zi * zi, lz = 0.5 * std::log(m2);
  const double dist = std::sqrt(m2) * lz / std::hypot(dr, di);
  if (dist < kEdge * pixel) return 0;
  const double mu = n + 1 - std::log2(lz);
  return uint8_t(1 + int64_t(std::floor(mu * kStepsPerIter)) % kRamp);
}
}  // namespace

std::vector<uint8_t> render_level(int level) {
  const double pixel = kWidth0 / kSide / std::ldexp(1.0, level);
  std::vector<uint8_t> out(kSide * kSide);
  // Level 0 texel 96 is the centre every level shares.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      out[y * kSide + x] =
          sample(kCentreRe + (x + 0.5 - 96) * pixel, kCentreIm + (96 - (y + 0.5)) * pixel, pixel);
  return out;
}

}  // namespace mkdata::zoom
