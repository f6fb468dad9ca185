#include <algorithm>
#include <cmath>

#include "mkdata/terrain/tileset.h"
#include "mkdata/voxel/noise.h"

namespace mkdata::terrain {

namespace {

constexpr double kPi = 3.14159265358979;

std::vector<TileSpec> make_specs() {
  std::vector<TileSpec> s;
  for (uint8_t low = 0; low + 1 < kLevels; ++low)
    for (int bits = 1; bits < 15; ++bits)
      for (uint8_t v = 0; v < kTransitionVariants; ++v) {
        TileSpec t;
        for (int c = 0; c < 4; ++c) t.corner[c] = uint8_t(low + ((bits >> c) & 1));
        t.variant = v;
        s.push_back(t);
      }
  for (uint8_t l = 0; l < kLevels; ++l)
    for (uint8_t v = 0; v < kUniformVariants[l]; ++v) {
      TileSpec t;
      t.corner = {l, l, l, l};
      t.variant = v;
      s.push_back(t);
    }
  const std::array<uint8_t, 4> meadow = {kMeadow, kMeadow, kMeadow, kMeadow};
  for (uint8_t e = 1; e < 16; ++e) s.push_back({Kind::Road, meadow, 0, e, 0});
  for (uint8_t c = 0; c < kCrops; ++c) s.push_back({Kind::Crop, meadow, c, 0, c});
  for (uint8_t h = 0; h < kHouses; ++h) s.push_back({Kind::House, meadow, h, 0, 0});
  for (uint8_t h = 0; h < kTrees; ++h) s.push_back({Kind::Tree, meadow, h, 0, 0});
  return s;
}

uint8_t shade(Ramp r, double s) {
  return uint8_t(r * 16 + std::clamp(int(std::lround(s)), 0, 15));
}

// Cell-sized hash noise in -0.5..0.5.
double speck(int i, int j, uint32_t seed) {
  return lattice(i, j, seed) - 0.5;
}

// Noise that repeats every 8 cells both ways, -0.5..0.5: the same on both sides of any edge.
double periodic(double x, double y, int cell, uint32_t seed) {
  const int p = 8 / cell;
  const double fx = std::floor(x / cell), fy = std::floor(y / cell);
  const double tx = smooth(x / cell - fx), ty = smooth(y / cell - fy);
  auto at = [&](int i, int j) { return lattice(((i % p) + p) % p, ((j % p) + p) % p, seed); };
  const int i = int(fx), j = int(fy);
  const double a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
  return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty - 0.5;
}

// Tree crowns: 0 on the forest floor, up to 1 at a crown's top; `lit` leans toward the top
// left. Crowns centred on the tile's edges are halved by them: each edge has one of two
// types (bit e of `edges`: north, east, south, west), and the tile across an edge of the same
// type draws the other half, so the wood runs on without a seam and without repeating. A few
// crowns of the tile's own stand well inside.
double crowns(double x, double y, uint8_t edges, uint32_t seed, double* lit) {
  double best = 0;
  *lit = 0;
  auto crown = [&](double cx, double cy, double r) {
    const double dx = x - cx, dy = y - cy;
    const double h = 1 - (dx * dx + dy * dy) / (r * r);
    if (h > best) {
      best = h;
      *lit = (-dx - dy) / r;
    }
  };
  for (int e = 0; e < 4; ++e) {
    const bool b = edges >> e & 1;
    const double along = b ? 5.5 : 2.5, r = b ? 2.4 : 2.3;
    const double cx = e == 1 ? 8 : e == 3 ? 0 : along, cy = e == 0 ? 0 : e == 2 ? 8 : along;
    crown(cx, cy, r);
  }
  const int inner = 2 + int(lattice(0, 0, seed) * 2);
  for (int k = 0; k < inner; ++k)
    crown(2.6 + lattice(k, 1, seed) * 2.8, 2.6 + lattice(k, 2, seed) * 2.8,
          1.5 + lattice(k, 3, seed) * 0.6);
  return best;
}

double window(double u) {
  return std::pow(4 * u * (1 - u), 2);
}

uint8_t forest_cell(int i, int j, double x, double y, uint8_t edges, uint32_t seed) {
  double lit;
  const double h = crowns(x, y, edges, seed, &lit);
  if (h <= 0) return shade(kRampForest, 1.5 + 2 * speck(i, j, seed + 9));
  return shade(kRampForest, 4 + 6 * std::sqrt(h) + 2.5 * lit + 0.6 * speck(i, j, seed + 5));
}

uint8_t meadow_cell(int i, int j, double x, double y, uint32_t seed) {
  // Grass in patches that run on from tile to tile, with a flower here and there.
  if (lattice(i, j, seed + 11) > 0.985) return shade(kRampSand, 14);
  return shade(kRampMeadow, 7.5 + 2.5 * periodic(x, y, 4, 41) + 1.5 * periodic(x, y, 2, 43) +
                                1.6 * speck(i, j, seed));
}

// One cell of ground: the corner levels blended, with the boundary between two levels
// wandering a little; the shades follow the blend, so shores brighten toward the beach.
uint8_t ground_cell(const TileSpec& t, int i, int j) {
  const double x = i + 0.5, y = j + 0.5, u = x / 8, w = y / 8;
  const auto& c = t.corner;
  const double f = (c[0] * (1 - u) + c[1] * u) * (1 - w) + (c[2] * (1 - u) + c[3] * u) * w;
  const uint32_t vseed = 1000u + t.variant * 37u + c[0] * 5u + c[1] * 7u + c[2] * 11u + c[3] * 13u;
  const double wander = 0.34 * periodic(x, y, 2, 7) + 0.28 * periodic(x, y, 4, 8) +
                        0.5 * window(u) * window(w) * (vnoise(x / 2.5, y / 2.5, vseed) - 0.5);
  const int lo = *std::min_element(c.begin(), c.end()), hi = *std::max_element(c.begin(), c.end());
  const int level = std::clamp(int(std::floor(f + wander + 0.5)), lo, hi);
  const double g = f + wander;  // where the cell lies between the levels
  const uint32_t seed = 500u + t.variant * 17u + uint32_t(level);
  switch (level) {
    case kDeep: {
      const double glint = lattice(i, j, seed) > 0.94 ? 4 : 0;
      // A long swell across the open sea: its crests repeat every 8 cells both ways, so they
      // run on from tile to tile.
      const double swell = std::sin(2 * kPi * (x + 2 * y) / 8 + 2.4 * periodic(x, y, 4, 23));
      return shade(kRampDeep, 5 + 5 * std::clamp(g, 0.0, 0.6) + 1.2 * periodic(x, y, 4, 21) +
                                  1.3 * swell + glint);
    }
    case kShallow: {
      const double foam = g > 1.38 ? 3.5 : 0;
      return shade(kRampShallow,
                   5 + 6 * std::clamp(g - 0.6, 0.0, 0.8) + foam + 1.2 * speck(i, j, seed));
    }
    case kSand: {
      const double wet = g < 1.75 ? -3 : 0;
      return shade(kRampSand, 10 + wet + 1.4 * speck(i, j, seed) + periodic(x, y, 4, 31));
    }
    case kMeadow: {
      const double edge = g > 3.3 ? -1.5 : g < 2.7 ? 1 : 0;  // shade by the wood, dry by the sand
      return uint8_t(meadow_cell(i, j, x, y, seed) + int(edge));
    }
    default:
      // Uniform wood: the variant is its four edge types; at the wood's border all are 0.
      return forest_cell(i, j, x, y, lo == hi ? t.variant : 0, 3000u + t.variant * 7u);
  }
}

// Segment distance for roads.
double seg_dist(double x, double y, double ax, double ay, double bx, double by) {
  const double vx = bx - ax, vy = by - ay;
  const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
  return std::hypot(x - ax - t * vx, y - ay - t * vy);
}

uint8_t road_cell(const TileSpec& t, int i, int j) {
  const double x = i + 0.5, y = j + 0.5;
  // Roads cross every edge in cells 3 and 4, so they join whatever tile comes next; a turn
  // is a quarter circle about the corner between its two exits, so a chain of turns winds
  // instead of stepping.
  const double ends[4][2] = {{4, -0.5}, {8.5, 4}, {4, 8.5}, {-0.5, 4}};
  const double corners[4][2] = {{8, 0}, {8, 8}, {0, 8}, {0, 0}};  // N+E, E+S, S+W, W+N
  double d = 9;
  bool turned = false;
  for (int e = 0; e < 4; ++e)
    if (t.exits == (1 << e | 1 << ((e + 1) & 3))) {
      d = std::fabs(std::hypot(x - corners[e][0], y - corners[e][1]) - 4);
      turned = true;
    }
  if (!turned)
    for (int e = 0; e < 4; ++e)
      if (t.exits >> e & 1) d = std::min(d, seg_dist(x, y, 4, 4, ends[e][0], ends[e][1]));
  if (d < 1.05) return shade(kRampRoad, 9 + 1.5 * speck(i, j, 71) - (d > 0.9 ? 2 : 0));
  if (d < 1.6) return shade(kRampMeadow, 4 + speck(i, j, 72));  // the verge
  return meadow_cell(i, j, x, y, 73);
}

uint8_t crop_cell(const TileSpec& t, int i, int j) {
  const Ramp ramp = Ramp(kRampWheat + (t.crop & 3));
  const bool across = t.crop & 4;
  const int stripe = (across ? j : i) & 1;
  return shade(ramp, 8 + (stripe ? 2 : -1.5) + 1.2 * speck(i, j, 80 + t.crop) +
                         1.2 * periodic(i + 0.5, j + 0.5, 4, 81 + t.crop));
}

uint8_t house_cell(const TileSpec& t, int i, int j) {
  // One or two houses with ridged roofs inside a one-cell margin; shadows fall to the lower right.
  const uint32_t s = 900u + t.variant;
  struct Box {
    int x0, y0, x1, y1;
    bool ridge_x;
  };
  Box boxes[2];
  int n = 0;
  const bool wide = lattice(0, 0, s) > 0.5;
  if (t.variant % 3 == 2) {
    boxes[n++] = {1, 1, 3, 4, false};
    boxes[n++] = {4, 4, 7, 6, true};
  } else if (wide) {
    const int y0 = 1 + int(lattice(1, 0, s) * 3);
    boxes[n++] = {1, y0, 6, y0 + 2, true};
  } else {
    const int x0 = 1 + int(lattice(2, 0, s) * 3);
    boxes[n++] = {x0, 1, x0 + 2, 6, false};
  }
  const bool red = t.variant % 4 != 3;
  for (int b = 0; b < n; ++b) {
    const Box& r = boxes[b];
    if (i >= r.x0 && i <= r.x1 && j >= r.y0 && j <= r.y1) {
      const bool lit = r.ridge_x ? j <= (r.y0 + r.y1) / 2 : i <= (r.x0 + r.x1) / 2;
      return shade(red ? kRampRoof : kRampStone, (lit ? 11 : 6) + 0.8 * speck(i, j, s));
    }
  }
  for (int b = 0; b < n; ++b) {
    const Box& r = boxes[b];
    if (i >= r.x0 + 1 && i <= r.x1 + 1 && j >= r.y0 + 1 && j <= r.y1 + 1)
      return shade(kRampMeadow, 2 + speck(i, j, s + 1));
  }
  return meadow_cell(i, j, i + 0.5, j + 0.5, s + 2);
}

uint8_t tree_cell(const TileSpec& t, int i, int j) {
  const uint32_t s = 700u + t.variant;
  const double cx = 2.6 + lattice(0, 0, s) * 2.8, cy = 2.6 + lattice(1, 0, s) * 2.8;
  const double r = 1.5 + lattice(2, 0, s) * 0.8;
  const double x = i + 0.5, y = j + 0.5;
  const double d = std::hypot(x - cx, y - cy);
  if (d < r) {
    const double lit = (cx - x + cy - y) / r;
    return shade(kRampForest, 6 + 5 * std::sqrt(1 - d * d / (r * r)) + 2.5 * lit);
  }
  if (std::hypot(x - cx - 1.2, y - cy - 1.2) < r) return shade(kRampMeadow, 2.5 + speck(i, j, s));
  return meadow_cell(i, j, x, y, s + 3);
}

uint8_t cell(const std::vector<TileSpec>& specs, const TileSpec& t, int i, int j) {
  switch (t.kind) {
    case Kind::Road:
      return road_cell(t, i, j);
    case Kind::Crop:
      return crop_cell(t, i, j);
    case Kind::House:
      return house_cell(t, i, j);
    case Kind::Tree:
      return tree_cell(t, i, j);
    case Kind::Bridge: {
      // A plank deck where the road runs (cells 3 and 4), its rails beside it.
      const double d = std::fabs(j + 0.5 - 4);
      if (d < 1.05) return shade(kRampStone, 9 + (i & 1 ? 1 : -1) + 0.8 * speck(i, j, 91));
      if (d < 1.6) return shade(kRampStone, 4);
      return cell(specs, specs[t.base], i, j);
    }
    default:
      return ground_cell(t, i, j);
  }
}

struct Rgb {
  double r, g, b;
};

}  // namespace

const std::vector<TileSpec>& tile_specs() {
  static const std::vector<TileSpec> specs = make_specs();
  return specs;
}

std::vector<uint8_t> tile_store(const std::vector<TileSpec>& specs) {
  std::vector<uint8_t> store(256 * 64, 0);
  for (size_t t = 0; t < specs.size() && t < 256; ++t)
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i)
        store[(8 * (t / 32) + j) * 256 + 8 * (t % 32) + i] = cell(specs, specs[t], i, j);
  return store;
}

std::vector<uint8_t> palette() {
  // Dark and bright end of each ramp.
  const Rgb ramps[kRamps][2] = {
      {{0.03, 0.09, 0.24}, {0.14, 0.30, 0.55}},  // deep water
      {{0.08, 0.32, 0.44}, {0.62, 0.86, 0.84}},  // shallow water up to the surf
      {{0.50, 0.44, 0.30}, {0.94, 0.88, 0.66}},  // sand
      {{0.12, 0.24, 0.07}, {0.52, 0.68, 0.26}},  // meadow
      {{0.02, 0.08, 0.03}, {0.30, 0.50, 0.16}},  // forest
      {{0.32, 0.29, 0.25}, {0.80, 0.75, 0.66}},  // road
      {{0.50, 0.38, 0.12}, {0.96, 0.84, 0.44}},  // wheat
      {{0.20, 0.40, 0.08}, {0.60, 0.82, 0.30}},  // young crop
      {{0.22, 0.14, 0.08}, {0.55, 0.40, 0.25}},  // ploughed soil
      {{0.28, 0.20, 0.42}, {0.70, 0.58, 0.84}},  // lavender
      {{0.38, 0.10, 0.06}, {0.90, 0.42, 0.26}},  // roof tiles
      {{0.22, 0.22, 0.24}, {0.82, 0.82, 0.80}},  // slate and stone
  };
  std::vector<uint8_t> p(768, 0);
  for (int r = 0; r < kRamps; ++r)
    for (int s = 0; s < 16; ++s) {
      const double t = s / 15.0;
      const int i = r * 16 + s;
      p[i * 3] = dac(mix(ramps[r][0].r, ramps[r][1].r, t));
      p[i * 3 + 1] = dac(mix(ramps[r][0].g, ramps[r][1].g, t));
      p[i * 3 + 2] = dac(mix(ramps[r][0].b, ramps[r][1].b, t));
    }
  return p;
}

uint8_t ground_tile(const std::array<uint8_t, 4>& corner, uint32_t pick) {
  const auto& specs = tile_specs();
  const bool uniform = corner[0] == corner[1] && corner[1] == corner[2] && corner[2] == corner[3];
  const int variants = uniform ? kUniformVariants[corner[0]] : kTransitionVariants;
  const uint8_t v = uint8_t(pick % uint32_t(variants));
  for (size_t t = 0; t < specs.size(); ++t)
    if (specs[t].kind == Kind::Ground && specs[t].corner == corner && specs[t].variant == v)
      return uint8_t(t);
  return 0;
}

uint8_t forest_tile(uint8_t edges) {
  return ground_tile({kForest, kForest, kForest, kForest}, edges);
}

namespace {
uint8_t find(Kind k, int n) {
  const auto& specs = tile_specs();
  for (size_t t = 0; t < specs.size(); ++t)
    if (specs[t].kind == k && n-- == 0) return uint8_t(t);
  return 0;
}
}  // namespace

uint8_t road_tile(uint8_t exits) {
  return find(Kind::Road, exits - 1);
}
uint8_t crop_tile(int crop, bool across) {
  return find(Kind::Crop, crop + (across ? 4 : 0));
}
uint8_t house_tile(uint32_t pick) {
  return find(Kind::House, int(pick % kHouses));
}
uint8_t tree_tile(uint32_t pick) {
  return find(Kind::Tree, int(pick % kTrees));
}

}  // namespace mkdata::terrain
