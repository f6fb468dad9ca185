// The tile set, VELQUARY.101, and the palette, VELQUARY.104. Colours 0-63 the fire (black,
// red, orange, yellow, white), 64-127 a blue fire for the cut-outs (from dark blue), 128-191 steel
// for the letters' walls, 192-223 the dark glass of a cut-out without fire, 224-255 the dark bricks
// of the background without fire. The walls are bevelled toward the background and lit from
// the upper left; a dark rim keeps them apart from the brightest fire.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "mkdata/registry.h"
#include "mkdata/scroller/tileset.h"

namespace mkdata::scroller {

namespace {

struct C {
  double r, g, b;
};

// Piecewise-linear ramp through (position 0..1, colour 0..255) stops.
C ramp(const std::vector<std::pair<double, C>>& stops, double t) {
  t = std::clamp(t, 0.0, 1.0);
  for (size_t i = 1; i < stops.size(); ++i)
    if (t <= stops[i].first) {
      const auto& [t0, a] = stops[i - 1];
      const auto& [t1, b] = stops[i];
      const double u = (t - t0) / (t1 - t0);
      return {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u};
    }
  return stops.back().second;
}

Bytes palette() {
  // The fire's cells run from about 10 at the top of the screen to about 45 at the bottom:
  // the ramps are steep there, dark below it (so the top meets the dark band softly) and
  // white only beyond it.
  const std::vector<std::pair<double, C>> fire = {{0.0, {0, 0, 0}},         {0.127, {8, 0, 0}},
                                                  {0.222, {48, 2, 0}},      {0.349, {120, 12, 0}},
                                                  {0.476, {196, 40, 2}},    {0.571, {240, 96, 8}},
                                                  {0.651, {255, 160, 24}},  {0.730, {255, 214, 70}},
                                                  {0.841, {255, 245, 170}}, {1.0, {255, 255, 245}}};
  // The cut-outs' fire starts from the dark blue of the glass, so an unlit cut-out still
  // reads as glass, not as a hole.
  const std::vector<std::pair<double, C>> blue = {
      {0.0, {4, 6, 34}},       {0.127, {6, 9, 44}},      {0.222, {8, 12, 62}},
      {0.349, {12, 26, 120}},  {0.476, {20, 70, 200}},   {0.571, {30, 130, 240}},
      {0.651, {70, 190, 255}}, {0.730, {140, 228, 255}}, {0.841, {210, 248, 255}},
      {1.0, {245, 255, 255}}};
  const std::vector<std::pair<double, C>> steel = {{0.0, {6, 6, 10}},
                                                   {0.25, {46, 48, 64}},
                                                   {0.5, {112, 118, 140}},
                                                   {0.75, {182, 188, 206}},
                                                   {1.0, {250, 252, 255}}};
  const std::vector<std::pair<double, C>> glass = {
      {0.0, {2, 2, 10}}, {0.5, {14, 20, 70}}, {1.0, {50, 80, 170}}};
  const std::vector<std::pair<double, C>> brick = {
      {0.0, {6, 4, 4}}, {0.6, {34, 20, 18}}, {1.0, {62, 40, 34}}};
  Bytes out(32, 0);
  const char head[] = "VELVETQUARRY scroller palette\x1A";
  std::memcpy(out.data(), head, sizeof head - 1);
  auto add = [&](const std::vector<std::pair<double, C>>& r, int n) {
    for (int i = 0; i < n; ++i) {
      const C c = ramp(r, n == 1 ? 0 : double(i) / (n - 1));
      for (double v : {c.r, c.g, c.b})
        out.push_back(uint8_t(std::lround(std::clamp(v, 0.0, 255.0))));
    }
  };
  add(fire, 64);
  add(blue, 64);
  add(steel, 64);
  add(glass, 32);
  add(brick, 32);
  return out;
}

// A small hash for texture, the same on every machine.
double noise(int x, int y, int salt) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(salt) * 2147483647u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Distance from a point in the cell (0..16) to the open neighbour cells of a role.
double open_distance(Role role, double x, double y) {
  double d = 1e9;
  auto side = [&](bool on, double v) {
    if (on) d = std::min(d, v);
  };
  const bool t = role == kCornerTL || role == kEdgeT || role == kCornerTR;
  const bool b = role == kCornerBL || role == kEdgeB || role == kCornerBR;
  const bool l = role == kCornerTL || role == kEdgeL || role == kCornerBL;
  const bool r = role == kCornerTR || role == kEdgeR || role == kCornerBR;
  side(t, y);
  side(b, 16 - y);
  side(l, x);
  side(r, 16 - x);
  auto corner = [&](bool on, double cx, double cy) {
    if (on) d = std::min(d, std::hypot(x - cx, y - cy));
  };
  corner(role == kInnerTL, 0, 0);
  corner(role == kInnerTR, 16, 0);
  corner(role == kInnerBL, 0, 16);
  return d;
}

constexpr double kBevel = 5.0;  // pixels

double wall_light(Role role, double x, double y) {
  const double d = open_distance(role, x, y);
  if (d < 1.0) return 0.04;  // the dark rim
  // Height rises over the bevel; the normal follows its slope.
  auto h = [&](double px, double py) {
    return std::min(open_distance(role, px, py), kBevel) / kBevel;
  };
  const double e = 0.25;
  const double gx = (h(x + e, y) - h(x - e, y)) / (2 * e);
  const double gy = (h(x, y + e) - h(x, y - e)) / (2 * e);
  const double k = 3.2;
  double nx = -gx * k, ny = -gy * k, nz = 1;
  const double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
  nx /= nl, ny /= nl, nz /= nl;
  const double lx = -0.55, ly = -0.65, lz = 0.52;
  const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  const double dot = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ll);
  // Half-vector highlight toward a viewer straight ahead.
  const double hx = lx / ll, hy = ly / ll, hz = lz / ll + 1;
  const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
  const double spec = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / hl), 40);
  return 0.08 + 0.62 * dot + 0.45 * spec;
}

Bytes tiles() {
  Bytes out(kTiles * 256);
  constexpr int ss = 4;
  for (int t = 0; t < kTiles; ++t)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        uint8_t& px = out[size_t(t * 256 + y * 16 + x)];
        if (t == kChannel) {
          // Dark glass blocks: a rim, light from the upper left, a faint sheen.
          const bool rim = x == 0 || y == 0 || x == 15 || y == 15;
          double v = 0.42 - 0.018 * (x + y) + 0.05 * noise(x, y, 3);
          if (x + y >= 6 && x + y <= 8) v += 0.16;
          if (rim) v = x == 0 || y == 0 ? 0.62 : 0.05;
          px = uint8_t(kGlass + std::lround(std::clamp(v, 0.0, 1.0) * 31));
        } else if (t == kBackground) {
          // Dark bricks, half a brick offset each course.
          const int course = y / 8, yy = y % 8;
          const int xx = (x + (course ? 8 : 0)) % 16;
          double v;
          if (yy == 7 || xx == 15) {
            v = 0.05;
          } else {
            v = 0.45 + 0.18 * noise(x / 2, y / 2, 7 + course) + 0.08 * noise(x, y, 11);
            if (yy == 0) v += 0.14;
            if (xx == 0) v += 0.07;
            if (yy == 6) v -= 0.1;
          }
          px = uint8_t(kBrick + std::lround(std::clamp(v, 0.0, 1.0) * 31));
        } else {
          double sum = 0;
          for (int sy = 0; sy < ss; ++sy)
            for (int sx = 0; sx < ss; ++sx)
              sum += wall_light(Role(t), x + (sx + 0.5) / ss, y + (sy + 0.5) / ss);
          // Brushed metal: faint horizontal streaks.
          const double v =
              sum / (ss * ss) + 0.04 * (noise(0, y, 5) - 0.5) + 0.025 * (noise(x, y, 9) - 0.5);
          px = uint8_t(kSteel + std::lround(std::clamp(v, 0.0, 1.0) * 63));
        }
      }
  return out;
}

Files make() {
  return {{"VELQUARY.101", tiles()}, {"VELQUARY.104", palette()}};
}

}  // namespace

MKDATA_REGISTER("scroller tiles and palette", make);

}  // namespace mkdata::scroller
