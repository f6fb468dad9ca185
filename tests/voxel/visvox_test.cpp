// visvox against the per-pixel rule, and where its window lands on the page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "scenes/voxel/asmvoxel.h"
#include "scenes/voxel/copper.h"
#include "scenes/voxel/voxrender.h"
#include "support/fixture.h"
#include "video/xgraf.h"

namespace {

// Draws a 256 by 256 page through visvox and reads the result back from the VGA planes. One test
// repeats the 16-bit stepping and demands exact equality on a random page; the other uses ramps,
// whose samples reveal their own coordinates, to pin down direction and window. The zoom is a
// global set before each drawing, so the destructor puts 1.5873 back for later tests.
class Visvox : public vqtest::MachineTest {
 protected:
  Visvox() { vq::modex(1); }
  ~Visvox() override { vq::zoomfac = 1.5873f; }
  uint8_t shown(uint16_t seg, int x, int y) {
    return m.vga().plane_byte(x & 3, uint16_t((seg - 0xA000) * 16 + 80 * y + x / 4));
  }
};

// Drops the fraction towards zero, then wraps: -1.5 becomes 65535.
uint16_t wrap16(double v) {
  return uint16_t(int64_t(std::fmod(std::trunc(v), 65536.0)));
}

TEST_F(Visvox, EveryPixelSamplesThePageWhereTheTurnedGridSays) {
  std::mt19937 rng(11);
  std::vector<uint8_t> page(65536);
  for (uint8_t& b : page) b = uint8_t(rng());
  struct Case {
    float angle, zoom;
    uint16_t seg;
    int step;
  };
  const Case cases[] = {{0.3f, 1.5873f, 0xA000, 1},
                        {2.9f, 4.0f, 0xA4B0, 1},
                        {-1.1f, 1.252f, 0xA960, 2},
                        {1.5707964f, 25.0f, 0xA000, 2}};
  for (const Case& c : cases) {
    vq::zoomfac = c.zoom;
    vq::visvox(page.data(), c.angle, c.seg, c.step);
    // Steps per screen pixel in 8.8 fixed point: at zoom 4 their length is 64, a quarter of a page
    // cell.
    const float hx = std::cos(c.angle) * 256 / c.zoom, hy = std::sin(c.angle) * 256 / c.zoom;
    // Backs off 160 columns and 120 rows from 32768, cell 128, so the screen centre samples the
    // page centre.
    const uint16_t x0 = wrap16(32768 - 160 * hx + 120 * hy);
    const uint16_t y0 = wrap16(32768 - 160 * hy - 120 * hx);
    const uint16_t plx = wrap16(hx), ply = wrap16(hy);
    // Truncated after multiplying, so it can differ from 4 * plx: a step of 40.3 gives 161, not
    // 160.
    const uint16_t plx4 = wrap16(4 * hx), ply4 = wrap16(4 * hy);
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        // With step 2 the odd plane repeats the sample of the even plane on its left.
        const int pass = c.step == 1 ? (x & 3) : (x & 2);
        const int b = x / 4;
        const uint16_t u = uint16_t(x0 + pass * plx + b * plx4 - y * ply);
        const uint16_t v = uint16_t(y0 + pass * ply + b * ply4 + y * plx);
        ASSERT_EQ(shown(c.seg, x, y), page[(v & 0xFF00) | (u >> 8)])
            << "angle " << c.angle << " step " << c.step << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(Visvox, LevelPageShowsItsCentreAndTheStatedWindow) {
  std::vector<uint8_t> slots(65536), rows(65536);
  for (int i = 0; i < 65536; ++i) slots[i] = uint8_t(i >> 8), rows[i] = uint8_t(i);
  vq::zoomfac = 1.5873f;
  const float level = 1.5707964f;
  vq::visvox(slots.data(), level, 0xA000, 1);
  EXPECT_NEAR(shown(0xA000, 160, 120), 128, 1);
  // 160 pixels at zoom 1.5873 span 100.8 cells, and 128 - 100.8 is about 27.
  EXPECT_NEAR(shown(0xA000, 0, 120), 27, 1);
  EXPECT_NEAR(shown(0xA000, 319, 120), 228, 1);
  vq::visvox(rows.data(), level, 0xA000, 1);
  EXPECT_NEAR(shown(0xA000, 160, 120), 128, 1);
  EXPECT_NEAR(shown(0xA000, 160, 0), 203, 1);  // row 0 of the page at the bottom
  EXPECT_NEAR(shown(0xA000, 160, 239), 53, 1);
  // A quarter turn back: the rows now run across the screen.
  vq::visvox(rows.data(), 0.0f, 0xA000, 1);
  EXPECT_NEAR(shown(0xA000, 0, 120), 27, 1);
  EXPECT_NEAR(shown(0xA000, 319, 120), 228, 1);
}

// A zoom that only grows, the angle jumping about: casting only what the zoom still reaches
// shows every frame as the whole cast does, though the page keeps older slots between frames.
TEST_F(Visvox, ACastCutToTheReachOfAGrowingZoomShowsTheSameFrames) {
  std::vector<uint8_t> height(65536), color(65536), lookup(65536), whole(65536), cut(65536);
  const std::string sky = vqtest::read_file(vqtest::data_dir() + "/VELQUARY.009");
  ASSERT_EQ(sky.size(), 65536u);
  vq::precalc(lookup.data(), vq::copper_32);
  // Rough land: neighbouring columns' tops far apart, so that averaged slots show the rows
  // that their right-hand neighbours kept from the frame before.
  std::mt19937 rng(3);
  for (int i = 0; i < 65536; ++i) {
    height[size_t(i)] = uint8_t(128 + rng() % 128);
    color[size_t(i)] = uint8_t(2 + rng() % 126);
  }
  vq::hseg = height.data();
  vq::fseg = color.data();
  vq::lseg = lookup.data();
  const auto* skybytes = reinterpret_cast<const uint8_t*>(sky.data());
  float zoom = 1.5873f;
  int narrowed = 0;
  for (int frame = 0; frame < 60; ++frame) {
    const float angle = float(rng() % 6283) / 1000;
    const int step = 1 + frame % 2;
    vq::voxpos = uint16_t(rng());
    vq::voypos = uint16_t(frame * 2);
    vq::alti = uint8_t(20 + frame);
    vq::zoomfac = zoom;
    std::vector<uint32_t> shown[2];
    for (int pass = 0; pass < 2; ++pass) {
      vq::reach = pass == 0 ? 128 : vq::visvox_reach(zoom);
      narrowed += vq::reach < 127;
      vq::sseg = pass == 0 ? whole.data() : cut.data();
      vq::asmvox();
      vq::interpolate();
      vq::fixsky(vq::sseg, skybytes, int8_t(frame * 3), 0);
      vq::visvox(vq::sseg, angle, 0xA000, step);
      const uint32_t* words = m.vga().memory().words();
      shown[pass].assign(words, words + 19200);
    }
    vq::reach = 128;
    ASSERT_TRUE(shown[0] == shown[1]) << "frame " << frame << ", zoom " << zoom;
    if (frame % 3 == 2) zoom *= 1.25f;  // a few frames at each reach
  }
  EXPECT_GT(narrowed, 40);
}

}  // namespace
