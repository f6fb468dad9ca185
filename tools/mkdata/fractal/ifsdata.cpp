// The fractal tree's floor (VELQUARY.010) and palette (VELQUARY.022). The tree spins over a
// carved stone floor lit from the upper left: a round inlay under the tree's centre, flagstones
// around it. The floor uses colours 1 to 63, its shadowed copies 64 to 127 (a shadow sets bit
// 6); the branches 128 to 135 from trunk to twigs glow warm against the cool stone, and their
// shadowed copies 192 to 199 are the dark figure that lies flat before it rises.
#include <algorithm>
#include <cmath>

#include "mkdata/registry.h"
#include "mkdata/voxel/noise.h"

namespace mkdata {

namespace {
constexpr int kW = 320, kH = 200;
constexpr double kCx = 128, kCy = 100;    // the tree's centre on the screen
constexpr double kAspect = 1.2;           // mode 13h pixels are this much taller than wide
constexpr double kInlay = 46, kRim = 88;  // radii of the inlay's grooves, in pixel widths

// A groove of the given width centred on d = 0, as a depth 0..1.
double groove(double d, double width) {
  const double t = d / width;
  return std::exp(-t * t);
}

// Height of the carved floor at (x, y): stone bumps, the inlay's rings and star, the
// flagstones' joints outside it.
double floor_height(double x, double y) {
  const double dx = x - kCx, dy = (y - kCy) * kAspect;
  const double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
  double h = 0.35 * fbm(x / 24.0, y / 24.0, 11, 4) + 0.08 * fbm(x / 3.0, y / 3.0, 12, 2);
  // Two grooves ringing the inlay, and a raised lip between them.
  h -= 0.9 * groove(r - kInlay, 1.6) + 0.9 * groove(r - kRim, 1.8);
  h += 0.12 * groove(r - (kInlay + kRim) / 2, 12);
  // An eight-pointed star cut into the inlay.
  if (r < kInlay - 3) {
    const double sector =
        std::fmod(a + 8 * 3.14159265358979, 3.14159265358979 / 4) - 3.14159265358979 / 8;
    const double star = r * std::cos(sector) / (kInlay - 3) - 0.55 + 0.45 * std::abs(sector) * 2.6;
    h -= 0.6 * groove(star * 30, 1.4) * std::min(1.0, r / 6);
  }
  // Flagstones outside the rim: joints every 40 columns and 32 rows, each row shifted.
  if (r > kRim + 3) {
    const int row = int(std::floor(y / 32));
    const double sx = x + (row & 1) * 20;
    const double jx = std::fmod(sx, 40), jy = std::fmod(y, 32);
    const double dj = std::min({jx, 40 - jx, jy, 32 - jy});
    h -= 0.7 * groove(dj, 1.1) * std::min(1.0, (r - kRim - 3) / 4);
    // Each flag a little higher or lower than its neighbours.
    h += 0.1 * (lattice(int(std::floor(sx / 40)), row, 13) - 0.5);
  }
  return h;
}

// Light from the upper left, a spot on the tree's centre, and a dim edge.
double shade(int x, int y) {
  const double hx = floor_height(x + 0.5, y) - floor_height(x - 0.5, y);
  const double hy = floor_height(x, y + 0.5) - floor_height(x, y - 0.5);
  const double nx = -hx * 4, ny = -hy * 4, nz = 1;
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  const double lx = -0.5, ly = -0.5, lz = 0.707;
  const double diffuse = std::max(0.0, (nx * lx + ny * ly + nz * lz) / len);
  const double dx = x - kCx, dy = (y - kCy) * kAspect;
  const double spot = std::exp(-(dx * dx + dy * dy) / (2 * 105.0 * 105.0));
  const double albedo = 0.75 + 0.35 * fbm(x / 50.0, y / 50.0, 14, 3);
  return clamp01(albedo * diffuse * (0.35 + 0.75 * spot));
}

Bytes background() {
  Bytes b(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // A little noise against banding across the 63 steps.
      const double jitter = (lattice(x, y, 15) - 0.5) * 0.8;
      const long i = std::lround(1 + shade(x, y) * 62 + jitter);
      b[y * kW + x] = uint8_t(std::clamp(i, 1L, 63L));
    }
  return b;
}

struct Rgb {
  double r, g, b;  // 0..1
};

Rgb mixc(Rgb a, Rgb b, double t) {
  return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}

// Stone from deep slate through blue-grey to a pale warm grey in the light.
Rgb stone(double t) {
  const Rgb dark{0.02, 0.03, 0.08}, mid{0.26, 0.29, 0.42}, light{0.78, 0.76, 0.74};
  return t < 0.55 ? mixc(dark, mid, t / 0.55) : mixc(mid, light, (t - 0.55) / 0.45);
}

// In shadow the stone keeps some of the sky's blue.
Rgb shadowed(Rgb c) {
  return {c.r * 0.36, c.g * 0.39, c.b * 0.5};
}

// Trunk to twigs: copper, amber, gold, then spring green and a pale tip.
const Rgb kBranch[8] = {{0.90, 0.45, 0.15}, {0.93, 0.52, 0.15}, {0.95, 0.58, 0.16},
                        {1.00, 0.70, 0.20}, {1.00, 0.82, 0.26}, {0.88, 0.93, 0.30},
                        {0.66, 0.98, 0.38}, {0.84, 1.00, 0.66}};

Bytes palette() {
  Bytes p(768, 0);
  auto put = [&](int i, Rgb c) {
    p[3 * i] = dac(c.r);
    p[3 * i + 1] = dac(c.g);
    p[3 * i + 2] = dac(c.b);
  };
  for (int i = 1; i < 64; ++i) {
    put(i, stone((i - 1) / 62.0));
    put(64 + i, shadowed(stone((i - 1) / 62.0)));
  }
  // Branches drawn over other branches' shadows or over their own at height 0: a dark,
  // still warm silhouette that reads on the black of the closed floor too.
  for (int l = 0; l < 8; ++l) {
    const Rgb c = kBranch[l];
    const Rgb dark{c.r * 0.34 + 0.02, c.g * 0.30 + 0.02, c.b * 0.30 + 0.05};
    // Entries no pixel reaches repeat the branch colours.
    for (int i = 128 + l; i < 192; i += 8) put(i, c);
    for (int i = 192 + l; i < 256; i += 8) put(i, dark);
  }
  return p;
}

Files make_ifs() {
  return {{"VELQUARY.010", background()}, {"VELQUARY.022", palette()}};
}
}  // namespace

MKDATA_REGISTER("fractal tree floor and palette", make_ifs);

}  // namespace mkdata
