// The fractal tree's generated floor and palette keep its colour rules, and the start-up
// check refuses bad copies of them.
#include <gtest/gtest.h>

#include <cstdio>

#include "machine/datafile.h"
#include "picture/picture_support.h"

namespace {

using vqtest::picture::data;

double luma(const std::vector<uint8_t>& pal, int i) {
  return 0.3 * pal[3 * i] + 0.59 * pal[3 * i + 1] + 0.11 * pal[3 * i + 2];
}

TEST(IfsData, FloorUsesTheLowColoursAndShadowsDarkenEveryOne) {
  const auto floor = data("VELQUARY.010"), pal = data("VELQUARY.022");
  ASSERT_EQ(floor.size(), vq::datafile::ifsfloor.size);
  ASSERT_EQ(pal.size(), vq::datafile::ifspal.size);
  double sum = 0, brightest = 0;
  for (int y = 1; y < 199; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint8_t c = floor[y * 320 + x];
      ASSERT_GE(c, 1) << "colour 0 is the closed floor's black";
      ASSERT_LT(c, 64) << x << "," << y;
      sum += luma(pal, c);
      brightest = std::max(brightest, luma(pal, c));
    }
  const double mean = sum / (198 * 256);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(pal[c], 0);           // black
    EXPECT_EQ(pal[64 * 3 + c], 0);  // a shadow on black stays black
  }
  for (int i = 1; i < 64; ++i) {
    // A shadow reads as a shadow: well under two thirds of the light, on every colour.
    EXPECT_LT(luma(pal, 64 + i), 0.6 * luma(pal, i) + 0.5) << i;
    for (int c = 0; c < 3; ++c) EXPECT_LE(pal[(64 + i) * 3 + c], pal[i * 3 + c]) << i;
  }
  for (int l = 0; l < 8; ++l) {
    // The figure stands out against the floor as a whole, and warm against the cool stone.
    EXPECT_GT(luma(pal, 128 + l), mean + 10) << l;
    EXPECT_GT(pal[(128 + l) * 3], pal[(128 + l) * 3 + 2]) << l;
    EXPECT_LT(luma(pal, 192 + l), 0.5 * luma(pal, 128 + l)) << l;
    EXPECT_GT(luma(pal, 192 + l), 4) << "the fallen figure still shows on black";
  }
  // Trunk to twigs from dark to light.
  EXPECT_LT(luma(pal, 128), luma(pal, 135));
  EXPECT_GT(brightest, mean + 10);  // the floor is lit unevenly, not flat
}

TEST(IfsData, StartUpCheckRefusesMissingAndShortFiles) {
  vqtest::picture::expect_startup_check_names({
      {"VELQUARY.010", vq::datafile::ifsfloor.size - 1, "too short"},
      {"VELQUARY.010", 0, "missing"},
      {"VELQUARY.022", 700, "too short"},
  });
}

}  // namespace
