// The scroller's generated tile set, font and palette, and the start-up check of copies.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "machine/datafile.h"
#include "picture/picture_support.h"
#include "scroller/scroller_support.h"
#include "support/fixture.h"

namespace {

using vqtest::scroller::data;
using vqtest::scroller::Design;

int luma(const std::vector<uint8_t>& pal, int i) {
  const uint8_t* c = pal.data() + 32 + 3 * i;
  return 3 * c[0] + 6 * c[1] + c[2];
}

TEST(ScrollerData, TwoFireRampsOnBlackAndTheTilesAboveThem) {
  const auto pal = data("VELQUARY.104"), tiles = data("VELQUARY.101");
  ASSERT_EQ(pal.size(), vq::datafile::flamepal.size);
  ASSERT_EQ(tiles.size(), vq::datafile::tiles.size);
  EXPECT_EQ(luma(pal, 0), 0) << "dead fire is black";
  EXPECT_LT(luma(pal, 64), 100) << "an unlit cut-out is dark glass";
  for (int ramp : {0, 64}) {
    for (int v = 1; v < 64; ++v) EXPECT_GE(luma(pal, ramp + v), luma(pal, ramp + v - 1)) << v;
    EXPECT_GT(luma(pal, ramp + 45), 5 * luma(pal, ramp + 12)) << "dark at the top, bright below";
  }
  // The plain fire is red to yellow, the cut-outs' fire blue to cyan.
  for (int v = 16; v < 56; ++v) {
    const uint8_t* f = pal.data() + 32 + 3 * v;
    const uint8_t* b = pal.data() + 32 + 3 * (64 + v);
    EXPECT_GT(f[0], f[2]) << v;
    EXPECT_GT(b[2], b[0]) << v;
  }
  // Solid tiles, the glass and the bricks keep to colours 128 and up.
  for (size_t i = 0; i < tiles.size(); ++i) ASSERT_GE(tiles[i], 128) << "tile " << i / 256;
  // The walls' rim is darker than any fire the letters stand in.
  for (int x = 0; x < 16; ++x) EXPECT_LT(luma(pal, tiles[1 * 256 + x]), luma(pal, 20)) << x;
}

TEST(ScrollerData, LettersAreWallsAroundCutOutsThatFitTheRecords) {
  const Design d;
  ASSERT_EQ(d.font.size(), 6300u);
  for (int g = 0; g < 28; ++g) {
    int dots = 0, walls = 0;
    for (int l = 0; l < 15; ++l) {
      int runs = 0;
      for (int k = 0; k < 15; ++k) {
        const uint8_t c = d.cell(g, l, k);
        ASSERT_TRUE(c == ' ' || c == '.' || (c >= '1' && c <= '9') || (c >= 'A' && c <= 'C'))
            << "glyph " << g << " line " << l << " cell " << k;
        dots += c == '.' && k >= 3;
        walls += c != '.' && c != ' ';
        // A cut-out and the background never touch: no run ends on a cell of the other kind,
        // so no cell is passed over by the compiler.
        if (k > 0 && c != d.cell(g, l, k - 1) && (c == ' ' || c == '.')) {
          ASSERT_FALSE(d.cell(g, l, k - 1) == ' ' || d.cell(g, l, k - 1) == '.')
              << "glyph " << g << " line " << l << " cell " << k;
        }
        if (k >= 3 && (c == ' ' || c == '.') && (k == 3 || d.cell(g, l, k - 1) != c)) ++runs;
      }
      ASSERT_LE(runs, 5) << "glyph " << g << " line " << l;
      // Each glyph's first stripe comes from the line before it in the font, not on the
      // screen: every glyph ends (and begins) with the same blank line. The space is blank.
      for (int k = 0; k < 15; ++k) {
        if (l == 0 || l == 14 || g == 0 || g == 27) {
          ASSERT_EQ(d.cell(g, l, k), ' ') << "glyph " << g << " line " << l;
        }
      }
    }
    if (g >= 1 && g <= 26) {
      EXPECT_GT(dots, 8) << char(64 + g);
      EXPECT_GT(walls, 40) << char(64 + g);
    }
  }
}

TEST(ScrollerData, StartUpCheckRefusesMissingAndShortFiles) {
  vqtest::picture::expect_startup_check_names({
      {"VELQUARY.101", vq::datafile::tiles.size - 1, "too short"},
      {"VELQUARY.103", 0, "missing"},
      {"VELQUARY.103", vq::datafile::font.size - 1, "too short"},
      {"VELQUARY.104", vq::datafile::flamepal.size - 1, "too short"},
  });
}

}  // namespace
