// The generated data of the voxel scenes, and the start-up check for bad copies of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "machine/datafile.h"
#include "picture/picture_support.h"

namespace {

using vqtest::picture::data;

TEST(VoxelData, CameraRaysMarchForwardAndProjectionGrowsWithHeight) {
  const auto f = data("VELQUARY.021");
  ASSERT_EQ(f.size(), vq::datafile::rays.size);
  for (int c = 0; c < 128; ++c) {
    const uint8_t* ray = f.data() + c * 288;
    for (int j = 1; j < 96; ++j) ASSERT_GT(ray[j * 3 + 1], ray[j * 3 - 2]) << "ray " << c;
    // Mirror rays about the centre column sample at opposite sides (near steps, where the
    // sample lies dx + 1 - fr/256 columns off).
    if (c > 0) {
      const uint8_t* mirror = f.data() + (128 - c) * 288;
      for (int j = 0; j < 31; ++j) {
        const double a = int8_t(ray[j * 3]) + 1 - ray[j * 3 + 2] / 256.0;
        const double b = int8_t(mirror[j * 3]) + 1 - mirror[j * 3 + 2] / 256.0;
        EXPECT_NEAR(a + b, 0, 2 / 256.0) << "ray " << c << " step " << j;
      }
    }
  }
  EXPECT_LT(f[1], 12);            // the nearest step is close to the camera
  EXPECT_GT(f[95 * 3 + 1], 200);  // the farthest reaches most of the ring ahead
  const uint8_t* lookup = f.data() + 36864;
  for (int y = 0; y < 96; ++y)
    for (int h = 0; h < 256; ++h) {
      ASSERT_LT(lookup[y * 256 + h], 253);
      if (h) {
        ASSERT_GE(lookup[y * 256 + h], lookup[y * 256 + h - 1]) << y << " " << h;
      }
    }
  // Ground seen far off by the level, hovering camera (relative height 110) lies a little
  // above the middle of the page, so the sky fills the top of the view.
  EXPECT_GT(lookup[0 * 256 + 110], 128);
  EXPECT_LT(lookup[0 * 256 + 110], 170);
  // At the top of the final climb (the sea at relative height 1) the far land still reaches
  // above the page centre, which the closing zoom dives into.
  EXPECT_GT(lookup[0 * 256 + 1], 128 + 4);
}

TEST(VoxelData, EyePictureTilesAndTheTitleUsesItsOwnRamp) {
  const auto eye = data("VELQUARY.013"), pal = data("VELQUARY.014"), title = data("VELQUARY.020");
  ASSERT_EQ(eye.size(), vq::datafile::eyepicture.size);
  ASSERT_EQ(pal.size(), vq::datafile::eyepal.size);
  ASSERT_EQ(title.size(), vq::datafile::title.size);
  EXPECT_EQ(pal[0] + pal[1] + pal[2], 0);  // the slide-out's black
  for (int i = 0; i < 256; ++i) {
    // Every border pixel is the same colour: the turned picture wraps without a seam.
    ASSERT_EQ(eye[i], 0);
    ASSERT_EQ(eye[255 * 256 + i], 0);
    ASSERT_EQ(eye[i * 256], 0);
    ASSERT_EQ(eye[i * 256 + 255], 0);
  }
  EXPECT_NE(eye[128 * 256 + 128 - 30], eye[128 * 256 + 128]);  // iris around the pupil
  int used = 0;
  for (const uint8_t b : title) {
    ASSERT_LE(b, 16) << "the title draws in entries 1..16 only";
    used += b != 0;
  }
  EXPECT_GT(used, 5757 / 5);
  EXPECT_LT(used, 5757 * 3 / 4);
  for (const uint8_t b : eye) ASSERT_TRUE(b == 0 || b > 16) << "the eye leaves the title's entries";
}

TEST(VoxelData, LandscapeSeaReadsAsWaterAndTheSkyTilesAcrossTheSlots) {
  const auto pal = data("VELQUARY.008"), sky = data("VELQUARY.009");
  ASSERT_EQ(pal.size(), vq::datafile::voxelpal.size);
  ASSERT_EQ(sky.size(), vq::datafile::sky.size);
  for (int i = 59; i <= 68; ++i) EXPECT_GT(pal[i * 3 + 2], pal[i * 3]) << "sea colour " << i;
  // Flat ground shares index 64 with the sea: it leans to green, not to the sea's teal.
  EXPECT_GT(pal[64 * 3 + 1], pal[64 * 3 + 2]);
  for (const uint8_t b : sky) ASSERT_GE(b, 128) << "the sky stays out of the ground's ramp";
  // Neighbouring slots differ little, also across the wrap from 255 to 0.
  auto step = [&](int a, int b) {
    int d = 0;
    for (int r = 0; r < 256; ++r) d += std::abs(sky[a * 256 + r] - sky[b * 256 + r]);
    return d / 256.0;
  };
  EXPECT_LT(step(255, 0), 4.0);
  EXPECT_LT(step(255, 0), 2 * step(100, 101) + 1.0);
}

TEST(VoxelData, StartUpCheckRefusesMissingAndShortFiles) {
  vqtest::picture::expect_startup_check_names({
      {"VELQUARY.013", vq::datafile::eyepicture.size - 1, "too short"},
      {"VELQUARY.014", 0, "missing"},
      {"VELQUARY.020", 5000, "too short"},
      {"VELQUARY.008", vq::datafile::voxelpal.size - 1, "too short"},
      {"VELQUARY.009", 0, "missing"},
      {"VELQUARY.021", 36864, "too short"},
  });
}

}  // namespace
