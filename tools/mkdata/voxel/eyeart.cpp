/*
 * Paints lashes by dragging a round, soft-edged brush along curves, and builds a colour ramp by
 * blending between fixed stops. draw_lashes takes each lash's root and length from hashed values,
 * lash bends a curve away from the lid there, and stamp writes each dab into the shared coverage
 * grid. Dabs merge by maximum, so overlaps never exceed 1 and drawing order does not matter.
 */
#include "mkdata/voxel/eyeart.h"

#include <cmath>

#include "mkdata/voxel/noise.h"

namespace mkdata {

namespace {
void stamp(Lashes& l, int size, double cx, double cy, double r) {
  const int x0 = int(std::floor(cx - r - 1)), x1 = int(std::ceil(cx + r + 1));
  const int y0 = int(std::floor(cy - r - 1)), y1 = int(std::ceil(cy + r + 1));
  for (int y = y0; y <= y1; ++y) {
    if (y < 0 || y >= size) continue;
    for (int x = x0; x <= x1; ++x) {
      if (x < 0 || x >= size) continue;
      const double d = std::sqrt((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy));
      double& c = l.cover[size_t(y * size + x)];
      // Coverage falls from 1 to 0 across one sample at the rim: with r = 1.5, a distance of 1
      // gives 1, 1.5 gives 0.5 and 2 gives 0.
      c = std::max(c, clamp01(r - d + 0.5));
    }
  }
}

// One lash from the lid at x0, leaving along the lid's outward normal and curling away.
void lash(Lashes& l, int size, int ss, double (*lid)(double), double x0, double len, double up,
          double half_w, double width, double jitter) {
  const double y0 = lid(x0);
  const double slope = (lid(x0 + 0.5) - lid(x0 - 0.5));
  double nx = slope * up, ny = -up;  // up = 1: upper lid, normal points up (y down)
  const double side = x0 / half_w;
  nx += 0.6 * side + 0.25 * (jitter - 0.5);
  const double nl = std::sqrt(nx * nx + ny * ny);
  nx /= nl;
  ny /= nl;
  const double bx = x0, by = y0;
  const double cx = bx + nx * len * 0.6, cy = by + ny * len * 0.6;
  const double tx = bx + nx * len * 0.85 + side * len * 0.35,
               ty = by + ny * len * 0.85 - up * len * 0.45;
  // About three dabs per sample of length leave no gaps. The product must reach 1, or t would be 0
  // / 0.
  const int n = int(len * ss * 3);
  for (int i = 0; i <= n; ++i) {
    const double t = double(i) / n;
    const double x = (1 - t) * (1 - t) * bx + 2 * (1 - t) * t * cx + t * t * tx;
    const double y = (1 - t) * (1 - t) * by + 2 * (1 - t) * t * cy + t * t * ty;
    const double r = width * (1 - 0.85 * t) * ss;
    // Lid coordinates are centred on zero, so 128 moves them to the grid's corner; with ss = 3, x
    // = 0 lands at sample 384.
    stamp(l, size, (x + 128) * ss, (y + 128) * ss, r);
  }
}
}  // namespace

Lashes draw_lashes(int size, int ss, double (*upper)(double), double (*lower)(double),
                   double half_w) {
  Lashes l;
  l.cover.assign(size_t(size) * size_t(size), 0.0);
  const int n_up = 96;
  for (int i = 0; i < n_up; ++i) {
    const double j = (hash3(i, 1, 5) & 0xFFFF) / 65535.0;
    const double k = (hash3(i, 3, 5) & 0xFFFF) / 65535.0;
    const double t = (i + 1.6 * (j - 0.5)) / n_up;
    const double x = -half_w + 10 + clamp01(t) * (2 * half_w - 14);
    // The power shifts the longest lashes toward negative x, to t near 0.4 instead of 0.5.
    const double len = (8 + 14 * std::sin(3.14159 * std::pow(clamp01(t), 0.75))) * (0.7 + 0.5 * k);
    lash(l, size, ss, upper, x, len, 1, half_w, 0.55 + 0.35 * k, j);
  }
  const int n_lo = 34;
  for (int i = 0; i < n_lo; ++i) {
    const double j = (hash3(i, 2, 5) & 0xFFFF) / 65535.0;
    const double t = (i + 0.3 + 0.4 * j) / n_lo;
    const double x = -half_w + 22 + t * (2 * half_w - 30);
    const double len = (3 + 6 * std::sin(3.14159 * t)) * (0.7 + 0.6 * j);
    lash(l, size, ss, lower, x, len, -1, half_w, 0.45, j);
  }
  return l;
}

std::vector<Rgb6> title_ramp() {
  // Dark bronze rim, through amber and gold, to a pale face.
  const double stops[4][3] = {
      {0.10, 0.05, 0.03}, {0.55, 0.30, 0.10}, {0.95, 0.72, 0.30}, {1.00, 0.97, 0.86}};
  std::vector<Rgb6> ramp;
  for (int i = 0; i < 16; ++i) {
    const double t = i / 15.0 * 3;
    // The last entry has t = 3; capping s at 2 gives f = 1, exactly the final stop, without
    // reading past the table.
    const int s = std::min(int(t), 2);
    const double f = t - s;
    Rgb6 c;
    for (int a = 0; a < 3; ++a) c[size_t(a)] = dac(mix(stops[s][a], stops[s + 1][a], f));
    ramp.push_back(c);
  }
  return ramp;
}

}  // namespace mkdata
