// visvox against the per-pixel rule, and where its window lands on the page.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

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

}  // namespace
