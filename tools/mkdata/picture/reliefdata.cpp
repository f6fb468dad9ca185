// The relief's height pictures (VELQUARY.015 tiled, VELQUARY.016 mirrored) and its three
// gradients (VELQUARY.019). The shading lights slopes that rise to the right and darkens
// the others, so the pictures are smooth waves steep enough to catch the light.
#include <algorithm>
#include <cmath>

#include "mkdata/registry.h"

namespace mkdata {

namespace {
constexpr double kTau = 6.28318530717958647692;

uint8_t level(double h) {
  return uint8_t(std::clamp(std::lround(h), 0L, 255L));
}

// Dunes: asymmetric ridges, gently up and steeply down, on wandering crests. Every wave has
// a whole number of periods across 256 columns and down 200 rows, so the picture tiles.
Bytes dunes() {
  Bytes b(256 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 256; ++x) {
      const double u = x / 256.0, v = y / 200.0;
      const double p = kTau * (6 * u + 2 * v) + 1.3 * std::sin(kTau * (2 * u - v)) +
                       0.7 * std::sin(kTau * (u + 3 * v));
      const double ridge = (std::sin(p) + 0.38 * std::sin(2 * p) + 0.12 * std::sin(3 * p)) / 1.3;
      const double ripple = std::sin(kTau * (3 * u - 5 * v) + 0.9 * std::sin(kTau * 2 * v));
      const double swell = std::sin(kTau * u) * std::sin(kTau * v);
      b[y * 256 + x] = level(128 + 92 * ridge + 22 * ripple + 14 * swell);
    }
  return b;
}

// Rings around the picture's bottom right corner, which the mirroring makes the map's
// centre. Only even multiples of the angle, so the mirror lines leave no crease.
Bytes ripples() {
  Bytes b(256 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 256; ++x) {
      const double dx = 255.5 - x, dy = 199.5 - y;
      const double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
      // Angular terms fade toward the centre, where the angle has no meaning.
      const double calm = r * r / (r * r + 40.0 * 40.0);
      const double bend =
          calm * (2.2 * std::cos(4 * a) * std::exp(-r / 150) + 0.9 * std::cos(8 * a));
      const double ring = std::cos(kTau * r / 34 + bend);
      const double petal = std::cos(12 * a) * (0.6 + 0.4 * std::cos(r / 18));
      b[y * 256 + x] = level(128 + 100 * ring + 24 * petal * calm);
    }
  return b;
}

// Shade 0 (deepest shadow) to 63 (full light); flat ground sits at 32 to 47.
Bytes gradients() {
  struct Stop {
    int shade, r, g, b;
  };
  // Dusk over sand, moonlit ice, lamplit jade.
  static const std::vector<Stop> moods[3] = {
      {{0, 2, 0, 6},
       {22, 14, 3, 14},
       {32, 34, 12, 10},
       {40, 50, 26, 8},
       {48, 61, 44, 16},
       {63, 63, 63, 50}},
      {{0, 0, 0, 4},
       {22, 2, 6, 18},
       {32, 8, 18, 36},
       {40, 18, 34, 50},
       {48, 38, 52, 62},
       {63, 63, 63, 63}},
      {{0, 0, 3, 2},
       {22, 1, 12, 9},
       {32, 5, 28, 20},
       {40, 14, 42, 30},
       {48, 32, 58, 42},
       {63, 58, 63, 54}},
  };
  Bytes pal(768, 0);
  for (int m = 0; m < 3; ++m) {
    const auto& st = moods[m];
    for (size_t s = 0; s + 1 < st.size(); ++s)
      for (int i = st[s].shade; i <= st[s + 1].shade; ++i) {
        const double t = double(i - st[s].shade) / (st[s + 1].shade - st[s].shade);
        const int e = 64 * (m + 1) + i;
        pal[3 * e] = uint8_t(std::lround(st[s].r + (st[s + 1].r - st[s].r) * t));
        pal[3 * e + 1] = uint8_t(std::lround(st[s].g + (st[s + 1].g - st[s].g) * t));
        pal[3 * e + 2] = uint8_t(std::lround(st[s].b + (st[s + 1].b - st[s].b) * t));
      }
  }
  return pal;
}

Files make_relief() {
  return {{"VELQUARY.015", dunes()}, {"VELQUARY.016", ripples()}, {"VELQUARY.019", gradients()}};
}
}  // namespace

MKDATA_REGISTER("relief heights and gradients", make_relief);

}  // namespace mkdata
