#include "mkdata/fractal/zoomfractal.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "mkdata/fractal/zoomclean.h"

namespace mkdata::zoom {

namespace {
// The dive ends on a small copy of the whole set (period 240, its scale 2.25e-12) that lies
// off a many-armed junction in the seahorse valley. On the way down the valley's spirals give
// way to the junction's flower, the flower's arms to spirals of their own, those to rings that
// double their symmetry as the copy's embedded Julia sets pass, and the copy fills the screen
// in the last cycle. The centre is the middle of the copy, not its nucleus, so that it
// arrives framed.
constexpr double kNucleusRe = -0.7765924714970261343, kNucleusIm = 0.1366451539891128163;
constexpr double kCopyScale = 2.2540e-12, kCopyAngle = -2.1876;
constexpr double kWidth0 = 0.06;  // level 0: the valley between seahorse tails
// Every level is turned alike, so that the copy stands upright in the last frame, whose view
// angle is 1563 pi / 96.
constexpr double kTurn = kCopyAngle + 1563 * 3.14159265358979323846 / 96;
constexpr int kMaxIter = 60000;
constexpr double kBail = 1e6;
// Colour steps by the logarithm of the smooth escape count: about two an iteration in the
// valley, where counts are near 50, and few deep down, where every band round the copy costs
// 240 iterations, so that its bands look like the whole set's. The phase puts the ramp's dark
// end on the last levels, where the copy's bright rim stands out of it.
constexpr double kStepsPerLog = 90.0, kPhase = 110.0;
// Edge: closer to the set than this fraction of a pixel draws as colour 0. Deep down the set
// grows hairs closer than that to every pixel, so the edge thins with the escape count and,
// from kEdgeLevels on, with the level, and the copy stands out of its own halo.
constexpr double kEdge = 0.35;

bool in_main_parts(double x, double y) {
  const double q = (x - 0.25) * (x - 0.25) + y * y;
  if (q * (q + (x - 0.25)) <= 0.25 * y * y) return true;  // main cardioid
  return (x + 1) * (x + 1) + y * y <= 1.0 / 16;           // period-2 disc
}

// Where a point falls on the colour ramp (before the ramp wraps), or kEdgeColour.
constexpr double kEdgeColour = -1;

double sample(double cr, double ci, double edge) {
  if (in_main_parts(cr, ci)) return kEdgeColour;
  double zr = 0, zi = 0, dr = 0, di = 0;
  // An orbit back where it was at the last power of two is caught in a cycle: inside.
  double pr = 0, pi = 0;
  int n = 0;
  for (int lap = 1, since = 0; n < kMaxIter; ++n) {
    const double ndr = 2 * (zr * dr - zi * di) + 1, ndi = 2 * (zr * di + zi * dr);
    dr = ndr;
    di = ndi;
    const double nr = zr * zr - zi * zi + cr;
    zi = 2 * zr * zi + ci;
    zr = nr;
    if (zr * zr + zi * zi > kBail) break;
    if (std::abs(zr - pr) < 1e-15 && std::abs(zi - pi) < 1e-15) return kEdgeColour;
    if (++since == lap) since = 0, lap *= 2, pr = zr, pi = zi;
  }
  if (n == kMaxIter) return kEdgeColour;
  const double m2 = zr * zr + zi * zi, lz = 0.5 * std::log(m2);
  const double dist = std::sqrt(m2) * lz / std::hypot(dr, di);
  const double mu = n + 1 - std::log2(lz);
  if (dist < edge * std::min(1.0, 64 / mu)) return kEdgeColour;
  return std::log(mu) * kStepsPerLog + kPhase;
}
}  // namespace

void render_rows(int level, int from, int to, std::vector<uint8_t>& out) {
  const double pixel = kWidth0 / kSide / std::ldexp(1.0, level);
  const double edge = kEdge * pixel * std::ldexp(1.0, std::min(0, kEdgeLevels - level));
  // The copy's middle: the whole set's lies at -0.875 from its nucleus.
  const std::complex<double> centre =
      std::complex<double>(kNucleusRe, kNucleusIm) + std::polar(kCopyScale, kCopyAngle) * -0.875;
  const std::complex<double> step = std::polar(pixel, kTurn);
  // Level 0 texel 96 is the centre every level shares. A pixel is the mean of four samples:
  // one sample a pixel aliases the hairs into noise that costs the chunks dearly and shows
  // as grain. It is the edge when half its samples are.
  for (int y = from; y < to; ++y)
    for (int x = 0; x < kSide; ++x) {
      double sum = 0;
      int edges = 0;
      for (int s = 0; s < 4; ++s) {
        const std::complex<double> c =
            centre + step * std::complex<double>(x + 0.25 + 0.5 * (s & 1) - 96,
                                                 96 - (y + 0.25 + 0.5 * (s >> 1)));
        const double v = sample(c.real(), c.imag(), edge);
        if (v == kEdgeColour)
          ++edges;
        else
          sum += v;
      }
      out[y * kSide + x] =
          edges >= 2 ? 0 : uint8_t(1 + int64_t(std::floor(sum / (4 - edges))) % kRamp);
    }
}

void clean_level(int level, std::vector<uint8_t>& out) {
  // A lone edge pixel is a hair the level cannot draw: it takes the colour around it.
  std::vector<uint8_t> clean = out;
  for (int y = 1; y + 1 < kSide; ++y)
    for (int x = 1; x + 1 < kSide; ++x) {
      if (out[y * kSide + x]) continue;
      uint8_t around[8];
      int k = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (dx || dy) around[k++] = out[(y + dy) * kSide + x + dx];
      if (std::find(around, around + 8, 0) != around + 8) continue;
      std::nth_element(around, around + 4, around + 8);
      clean[y * kSide + x] = around[4];
    }
  // Deep down the halo round the copy holds pieces of hairs a few pixels long that never join
  // into filaments: drawn in the edge's colour they strew it with black dashes.
  if (level >= kEdgeLevels) drop_fragments(clean, kSide);
  out = clean;
}

}  // namespace mkdata::zoom
