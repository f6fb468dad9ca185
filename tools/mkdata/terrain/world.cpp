// The surface world: a coast to the west and one to the east with islands off both, and
// between them meadows, farmland, villages on a road, woods, lakes and a river. The
// flight crosses it from west to east around cell row 306.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "mkdata/registry.h"
#include "mkdata/terrain/tileset.h"
#include "mkdata/voxel/noise.h"

namespace mkdata::terrain {

namespace {

constexpr int kTilesX = 256, kTilesY = 192;
constexpr int kCornersX = kTilesX + 1, kCornersY = kTilesY + 1;

double smoothstep(double a, double b, double v) {
  const double t = clamp01((v - a) / (b - a));
  return t * t * (3 - 2 * t);
}

struct Lake {
  double x, y, rx, ry;
};
// Lakes along the flight, most of them in the woods.
constexpr Lake kLakes[] = {{560, 250, 34, 22},  {905, 338, 58, 36},  {1005, 236, 30, 44},
                           {1440, 270, 46, 30}, {1530, 372, 36, 28}, {760, 470, 60, 40},
                           {1300, 120, 70, 40}, {620, 900, 120, 80}, {1500, 1100, 150, 90}};

double river_x(double y) {
  return 1180 + 46 * std::sin(y / 105) + 22 * std::sin(y / 37 + 1);
}

// The ground's level at a world point (cells), before the levels are made to step by one.
double height(double x, double y) {
  // Land: meadow, rising into woods where the forest noise is high; more wood in the two
  // forest belts, less in the farmland.
  const double n = fbm(x / 150, y / 150, 11, 4);
  double thr = 0.56;
  thr -= 0.13 * (smoothstep(700, 760, x) - smoothstep(1000, 1060, x));
  thr -= 0.13 * (smoothstep(1370, 1420, x) - smoothstep(1560, 1620, x));
  thr += 0.12 * (smoothstep(380, 430, x) - smoothstep(660, 700, x));
  thr += 0.12 * (smoothstep(1230, 1260, x) - smoothstep(1340, 1370, x));
  const double fm = fbm(x / 90, y / 90, 23, 4);
  double h = 3.5 + 0.7 * (n - 0.5) + 1.1 * smoothstep(thr, thr + 0.05, fm);

  // Coasts: the sea shelves off a sandy beach.
  const double west = 300 + 90 * (fbm(y / 160, 3.5, 5, 3) - 0.5) + 20 * std::sin(y / 23);
  const double east = 1745 + 110 * (fbm(y / 170, 7.5, 6, 3) - 0.5) + 18 * std::sin(y / 29);
  const double into_sea = std::max(west - x, x - east);
  if (into_sea > -8) {
    double sea = 2.95 - into_sea / 9;
    // Islands off the coast, each ringed by its beach and shallows.
    const double isl = fbm(x / 55, y / 55, 31, 3);
    sea = std::max(sea, 0.6 + (isl - 0.56) * 26);
    h = std::min(h, std::min(sea, 4.6));
  }
  for (const Lake& l : kLakes) {
    const double e = (std::hypot((x - l.x) / l.rx, (y - l.y) / l.ry) - 1) * std::min(l.rx, l.ry);
    h = std::min(h, 3.3 + e / 8);
  }
  const double r = std::fabs(x - river_x(y)) - 22;
  h = std::min(h, 3.3 + r / 8);
  return h;
}

struct World {
  std::vector<uint8_t> level;  // corners, kCornersY x kCornersX
  std::vector<uint8_t> road;   // tiles
  std::vector<uint8_t> special;
  uint8_t& at(int cx, int cy) { return level[cy * kCornersX + cx]; }
  bool meadow(int tx, int ty) {
    if (tx < 0 || ty < 0 || tx >= kTilesX || ty >= kTilesY) return false;
    return at(tx, ty) == kMeadow && at(tx + 1, ty) == kMeadow && at(tx, ty + 1) == kMeadow &&
           at(tx + 1, ty + 1) == kMeadow;
  }
};

// Levels of neighbouring corners differ by at most one: lower what stands too high.
void step_by_one(World& w) {
  for (bool changed = true; changed;) {
    changed = false;
    for (int cy = 0; cy < kCornersY; ++cy)
      for (int cx = 0; cx < kCornersX; ++cx) {
        int lo = 255;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int x = cx + dx, y = cy + dy;
            if (x >= 0 && y >= 0 && x < kCornersX && y < kCornersY)
              lo = std::min<int>(lo, w.at(x, y));
          }
        if (w.at(cx, cy) > lo + 1) {
          w.at(cx, cy) = uint8_t(lo + 1);
          changed = true;
        }
      }
  }
}

// A road as a 4-connected chain of tiles through the given tile points.
void lay_road(std::vector<std::pair<int, int>>& tiles,
              const std::vector<std::pair<int, int>>& pts) {
  for (size_t k = 0; k + 1 < pts.size(); ++k) {
    auto [x, y] = pts[k];
    const auto [x1, y1] = pts[k + 1];
    while (x != x1 || y != y1) {
      tiles.push_back({x, y});
      // Alternate the steps so that a slanting stretch reads as a road, not a staircase of
      // long runs.
      const int ddx = x1 - x, ddy = y1 - y;
      if (std::abs(ddx) >= std::abs(ddy) * 2 || ddy == 0)
        x += ddx > 0 ? 1 : -1;
      else if (std::abs(ddy) >= std::abs(ddx) * 2 || ddx == 0)
        y += ddy > 0 ? 1 : -1;
      else if ((x + y) & 1)
        x += ddx > 0 ? 1 : -1;
      else
        y += ddy > 0 ? 1 : -1;
    }
  }
  tiles.push_back(pts.back());
}

enum Special : uint8_t { kNone, kHouse, kCrop, kTree };

Bytes world() {
  World w;
  w.level.resize(kCornersX * kCornersY);
  for (int cy = 0; cy < kCornersY; ++cy)
    for (int cx = 0; cx < kCornersX; ++cx)
      w.at(cx, cy) = uint8_t(std::clamp(int(std::floor(height(cx * 8.0, cy * 8.0))), 0, 4));

  // Roads: one along the flight on either side of the river, branches north and south.
  std::vector<std::pair<int, int>> path;
  auto main_road = [](int from, int to) {
    std::vector<std::pair<int, int>> pts;
    auto y = [](int x) {
      // Straight across the river, on a bridge.
      if (x >= 132 && x <= 162) x = 132;
      return 38 + int(std::lround(3 * std::sin(x / 11.0) + 2 * std::sin(x / 4.3)));
    };
    for (int x = from; x <= to; x += 6) pts.push_back({x, y(x)});
    return pts;
  };
  lay_road(path, main_road(36, 216));
  lay_road(path, {{66, 2}, {70, 20}, {64, 30}, {68, 38}, {74, 60}, {70, 90}, {78, 130}});
  lay_road(path, {{110, 38}, {116, 52}, {112, 70}});
  lay_road(path, {{168, 10}, {172, 26}, {166, 39}, {172, 56}, {168, 80}});
  lay_road(path, {{196, 40}, {192, 30}, {198, 16}});
  for (const auto& [tx, ty] : path)
    for (int dy = 0; dy <= 1; ++dy)
      for (int dx = 0; dx <= 1; ++dx)
        if (w.at(tx + dx, ty + dy) == kForest) w.at(tx + dx, ty + dy) = kMeadow;  // cut the wood
  step_by_one(w);

  // Road on meadow (1); where a straight east-west stretch crosses other ground, a bridge (2).
  std::vector<uint8_t> on_path(kTilesX * kTilesY, 0);
  for (const auto& [tx, ty] : path) on_path[ty * kTilesX + tx] = 1;
  auto path_at = [&](int tx, int ty) {
    return tx >= 0 && ty >= 0 && tx < kTilesX && ty < kTilesY && on_path[ty * kTilesX + tx];
  };
  w.road.assign(kTilesX * kTilesY, 0);
  for (const auto& [tx, ty] : path) {
    if (w.meadow(tx, ty))
      w.road[ty * kTilesX + tx] = 1;
    else if (path_at(tx - 1, ty) && path_at(tx + 1, ty) && !path_at(tx, ty - 1) &&
             !path_at(tx, ty + 1))
      w.road[ty * kTilesX + tx] = 2;
  }
  auto is_road = [&](int tx, int ty) {
    return tx >= 0 && ty >= 0 && tx < kTilesX && ty < kTilesY && w.road[ty * kTilesX + tx] == 1;
  };
  auto is_way = [&](int tx, int ty) {  // road or bridge
    return tx >= 0 && ty >= 0 && tx < kTilesX && ty < kTilesY && w.road[ty * kTilesX + tx];
  };
  // A bridge ends on road at both sides, or is not built.
  for (int ty = 0; ty < kTilesY; ++ty)
    for (int tx = 0; tx < kTilesX; ++tx) {
      if (w.road[ty * kTilesX + tx] != 2 || !is_road(tx - 1, ty)) continue;
      int e = tx;
      while (e < kTilesX && w.road[ty * kTilesX + e] == 2) ++e;
      const bool lands = is_road(e, ty);
      for (int k = tx; k < e; ++k) w.road[ty * kTilesX + k] = lands ? 3 : 0;
    }
  for (uint8_t& r : w.road)
    if (r == 2)
      r = 0;
    else if (r == 3)
      r = 2;

  // Villages on the road, farmhouses near it, crops in the farmland, lone trees in meadows.
  struct Village {
    int x, y, r;
  };
  const Village villages[] = {{62, 37, 3},  {98, 41, 2}, {136, 39, 3}, {158, 37, 3},
                              {190, 40, 2}, {70, 88, 3}, {170, 70, 2}};
  w.special.assign(kTilesX * kTilesY, kNone);
  for (int ty = 0; ty < kTilesY; ++ty)
    for (int tx = 0; tx < kTilesX; ++tx) {
      if (!w.meadow(tx, ty) || is_road(tx, ty)) continue;
      const double h = lattice(tx, ty, 401);
      uint8_t s = kNone;
      bool near_road = false;
      for (int d = 0; d < 4; ++d)
        near_road |= is_road(tx + (d == 0) - (d == 1), ty + (d == 2) - (d == 3));
      for (const Village& v : villages)
        if (std::hypot(tx - v.x, ty - v.y) <= v.r && h < 0.6) s = kHouse;
      if (s == kNone && near_road && h < 0.08) s = kHouse;
      const double x = tx * 8.0 + 4;
      const bool farmland =
          (x > 380 && x < 720) || (x > 1230 && x < 1380) || lattice(tx / 6, ty / 5, 409) < 0.25;
      if (s == kNone && farmland && !near_road) s = kCrop;
      if (s == kNone && h > 0.9) s = kTree;
      w.special[ty * kTilesX + tx] = s;
    }

  // Edge types between tiles of uniform wood, at random; 0 where the wood meets anything else.
  auto wood = [&](int tx, int ty) {
    return tx >= 0 && ty >= 0 && tx < kTilesX && ty < kTilesY && w.at(tx, ty) == kForest &&
           w.at(tx + 1, ty) == kForest && w.at(tx, ty + 1) == kForest &&
           w.at(tx + 1, ty + 1) == kForest;
  };
  auto edge_h = [&](int tx, int ty) {  // the edge above tile (tx, ty)
    return wood(tx, ty) && wood(tx, ty - 1) && lattice(tx, ty, 601) < 0.5 ? 1 : 0;
  };
  auto edge_v = [&](int tx, int ty) {  // the edge left of tile (tx, ty)
    return wood(tx, ty) && wood(tx - 1, ty) && lattice(tx, ty, 603) < 0.5 ? 1 : 0;
  };

  // Bridge tiles are made for the tiles they span, as long as the store has room.
  std::vector<TileSpec> specs = tile_specs();
  std::map<uint8_t, uint8_t> bridges;
  auto bridge = [&](uint8_t base) {
    if (auto it = bridges.find(base); it != bridges.end()) return it->second;
    if (specs.size() >= 256) return base;
    TileSpec b;
    b.kind = Kind::Bridge;
    b.base = base;
    b.exits = 2 | 8;
    specs.push_back(b);
    return bridges[base] = uint8_t(specs.size() - 1);
  };

  Bytes file(65536, 0);
  for (int ty = 0; ty < kTilesY; ++ty)
    for (int tx = 0; tx < kTilesX; ++tx) {
      const uint32_t pick = hash3(tx, ty, 77);
      uint8_t t;
      if (is_road(tx, ty)) {
        const uint8_t exits = uint8_t(is_way(tx, ty - 1) | is_way(tx + 1, ty) << 1 |
                                      is_way(tx, ty + 1) << 2 | is_way(tx - 1, ty) << 3);
        t = exits ? road_tile(exits) : ground_tile({kMeadow, kMeadow, kMeadow, kMeadow}, pick);
      } else if (w.special[ty * kTilesX + tx] == kHouse) {
        t = house_tile(pick);
      } else if (w.special[ty * kTilesX + tx] == kCrop) {
        // Fields of a few tiles each, their furrows along or across.
        const int fx = (tx + int(lattice(0, ty / 3, 411) * 4)) / 4, fy = ty / 3;
        const double c = lattice(fx, fy, 413);
        if (c < 0.15)
          t = ground_tile({kMeadow, kMeadow, kMeadow, kMeadow}, pick);
        else
          // Mostly wheat, young green and ploughed soil; lavender now and then.
          t = crop_tile(c < 0.45 ? 0 : c < 0.7 ? 1 : c < 0.93 ? 2 : 3, lattice(fx, fy, 415) < 0.5);
      } else if (w.special[ty * kTilesX + tx] == kTree) {
        t = tree_tile(pick);
      } else if (wood(tx, ty)) {
        t = forest_tile(uint8_t(edge_h(tx, ty) | edge_v(tx + 1, ty) << 1 | edge_h(tx, ty + 1) << 2 |
                                edge_v(tx, ty) << 3));
      } else {
        t = ground_tile({w.at(tx, ty), w.at(tx + 1, ty), w.at(tx, ty + 1), w.at(tx + 1, ty + 1)},
                        pick);
      }
      if (w.road[ty * kTilesX + tx] == 2) t = bridge(t);
      file[ty * 256 + tx] = t;
    }
  const std::vector<uint8_t> store = tile_store(specs);
  std::copy(store.begin(), store.end(), file.begin() + 49152);
  return file;
}

Files make() {
  return {{"VELQUARY.002", world()}, {"VELQUARY.003", palette()}};
}

}  // namespace

}  // namespace mkdata::terrain

MKDATA_REGISTER("surface world and palette", mkdata::terrain::make);
