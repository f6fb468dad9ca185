// The generated world of the surface flight: its layout, tiles that join without a seam, a
// varied band under the flight, and the start-up check for bad copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "machine/datafile.h"
#include "picture/picture_support.h"
#include "terrain/terrain_support.h"

namespace {

using vqtest::picture::data;
using vqtest::terrain::world_cell;

struct World {
  std::vector<uint8_t> file = data("VELQUARY.002"), pal = data("VELQUARY.003");
  // Colour distance between two cells on the screen's scale.
  double dist(int x0, int y0, int x1, int y1) const {
    const uint8_t a = world_cell(file, x0, y0), b = world_cell(file, x1, y1);
    double d = 0;
    for (int c = 0; c < 3; ++c) d += std::abs(pal[a * 3 + c] - pal[b * 3 + c]);
    return d;
  }
};

TEST(TerrainData, SizesAndPalette) {
  const World w;
  ASSERT_EQ(w.file.size(), vq::datafile::world.size);
  ASSERT_EQ(w.pal.size(), vq::datafile::worldpal.size);
  for (const uint8_t v : w.pal) ASSERT_LE(v, 63);
  std::set<uint8_t> tiles(w.file.begin(), w.file.begin() + 49152);
  EXPECT_GT(tiles.size(), 120u);  // most of the tile store is in use
}

TEST(TerrainData, TileEdgesDoNotShowAsAGrid) {
  // Where the same kind of ground (one palette ramp) goes on across a tile edge, neighbouring
  // cells there differ no more than neighbours inside a tile: the texture runs on.
  const World w;
  double inside[2] = {0, 0}, edge[2] = {0, 0};
  long n_inside[2] = {0, 0}, n_edge[2] = {0, 0};
  auto add = [&](int dir, bool across, int x0, int y0, int x1, int y1) {
    if (world_cell(w.file, x0, y0) / 16 != world_cell(w.file, x1, y1) / 16) return;
    (across ? edge : inside)[dir] += w.dist(x0, y0, x1, y1);
    ++(across ? n_edge : n_inside)[dir];
  };
  for (int y = 0; y < 1535; y += 3)
    for (int x = 0; x < 2047; ++x) {
      add(0, x % 8 == 7, x, y, x + 1, y);
      add(1, y % 8 == 7, x, y, x, y + 1);
    }
  for (int dir = 0; dir < 2; ++dir) {
    ASSERT_GT(n_edge[dir], 100000);
    EXPECT_LT(edge[dir] / double(n_edge[dir]), 1.1 * inside[dir] / double(n_inside[dir]))
        << (dir ? "rows" : "columns");
  }
}

TEST(TerrainData, TheFlightNeverCrossesAnEmptyStretch) {
  // Along the band the flight sees (rows 200 to 420), every stretch of 64 columns holds
  // ground of several kinds (the palette's ramps of 16).
  const World w;
  for (int x0 = 120; x0 + 64 <= 1920; x0 += 32) {
    std::set<int> ramps;
    for (int y = 200; y < 420; y += 2)
      for (int x = x0; x < x0 + 64; x += 2) ramps.insert(world_cell(w.file, x, y) / 16);
    EXPECT_GE(ramps.size(), 3u) << "columns " << x0 << ".." << x0 + 63;
  }
}

TEST(TerrainData, StartUpCheckRefusesMissingAndShortFiles) {
  vqtest::picture::expect_startup_check_names(
      {{"VELQUARY.002", 0, "missing"},
       {"VELQUARY.002", 49152, "too short"},
       {"VELQUARY.003", vq::datafile::worldpal.size - 1, "too short"}});
}

}  // namespace
