// Deterministic value noise for the generators: integer hashing, smooth interpolation,
// optional wrap-around so a picture tiles.
#pragma once

#include <cmath>
#include <cstdint>

namespace mkdata {

inline uint32_t hash3(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

// 0..1 at a lattice point.
inline double lattice(int x, int y, uint32_t seed) {
  return (hash3(x, y, seed) & 0xFFFF) / 65535.0;
}

inline double smooth(double t) {
  return t * t * (3 - 2 * t);
}

// Value noise at (x, y) in lattice units; x wraps with period px when px > 0.
inline double vnoise(double x, double y, uint32_t seed, int px = 0) {
  const double fx = std::floor(x), fy = std::floor(y);
  int x0 = int(fx), y0 = int(fy);
  const double tx = smooth(x - fx), ty = smooth(y - fy);
  int x1 = x0 + 1;
  if (px > 0) {
    x0 = ((x0 % px) + px) % px;
    x1 = ((x1 % px) + px) % px;
  }
  const double a = lattice(x0, y0, seed), b = lattice(x1, y0, seed);
  const double c = lattice(x0, y0 + 1, seed), d = lattice(x1, y0 + 1, seed);
  return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// Sum of octaves, 0..1; the x period px (in lattice units of the first octave) doubles with
// each octave so every octave tiles.
inline double fbm(double x, double y, uint32_t seed, int octaves, int px = 0) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * vnoise(x, y, seed + uint32_t(o) * 101u, px);
    norm += amp;
    amp *= 0.5;
    x *= 2;
    y *= 2;
    px *= 2;
  }
  return sum / norm;
}

inline double clamp01(double v) {
  return v < 0 ? 0 : v > 1 ? 1 : v;
}
inline double mix(double a, double b, double t) {
  return a + (b - a) * t;
}
// A 0..1 colour component as a 6-bit DAC value.
inline uint8_t dac(double v) {
  return uint8_t(std::lround(clamp01(v) * 63));
}

}  // namespace mkdata
