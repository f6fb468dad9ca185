// The eye's zoom curve and the title's unrolling.
#include "scenes/voxel/eye.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fixture.h"
#include "video/xgraf.h"

namespace {

// Checks the zoom curve by value and by slope, then draws the title into VGA memory and compares
// the planes pixel by pixel. The fixture sets the video mode and holds the title; each drawing
// test first fills the target page with a known value, because zero bytes in the title leave the
// old pixels standing.
TEST(Zoomf, PullsOutHoldsAndDivesBackIn) {
  struct Case {
    float pro, want, tol;
  };
  const Case cases[] = {
      {0.0f, 25.0f, 1e-4f},          {0.25f / 1.1f, 1.252f, 1e-3f}, {0.5f, 1.252f, 1e-3f},
      {0.75f / 1.1f, 1.252f, 1e-3f}, {1.0f / 1.1f, 25.0f, 1e-3f},   {1.0f, 25.0f, 1e-4f},
      {2.0f, 25.0f, 1e-4f},
  };
  for (const Case& c : cases) EXPECT_NEAR(vq::zoomf(c.pro), c.want, c.tol) << c.pro;
  // Steep at first: a tenth of the way out is already most of the way.
  EXPECT_LT(vq::zoomf(0.1f), 3.0f);
  EXPECT_LT(vq::zoomf(0.05f), vq::zoomf(0.0f));
  EXPECT_GT(vq::zoomf(0.05f), vq::zoomf(0.1f));
}

class Drawtitle : public vqtest::MachineTest {
 protected:
  Drawtitle() : title(303 * 19, 7) { vq::modex(1); }
  // Stored column by column: pixel (x, y) is at x * 19 + y, so column 2 starts at 38.
  std::vector<uint8_t> title;
};

TEST_F(Drawtitle, UnrollsFromTheCentreBetweenProgress30And34_55) {
  struct Case {
    float pro;
    int first, len;
  };
  // At 0.325 columns 77 to 242 are lit, 83 on each side of x = 160.
  const Case cases[] = {{0.0f, 160, 0},    {0.3f, 160, 0}, {0.325f, 77, 166},
                        {0.3455f, 9, 303}, {0.5f, 9, 303}, {1.0f, 9, 303}};
  // The segment lies 0x4B0 paragraphs of 16 bytes past 0xA000, which is plane offset 19200.
  const uint16_t seg = 0xA4B0, base = 19200;
  for (const Case& c : cases) {
    for (int p = 0; p < 4; ++p)
      for (int off = 0; off < 19200; ++off) m.vga().set_plane_byte(p, uint16_t(base + off), 0);
    vq::drawtitle(seg, title.data(), c.pro);
    // Rows 218, 219 and 239 lie outside the title, so a vertical shift fails.
    for (int y = 218; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        const bool in = y >= 220 && y <= 238 && x >= c.first && x < c.first + c.len;
        ASSERT_EQ(m.vga().plane_byte(x & 3, uint16_t(base + 80 * y + x / 4)), in ? 7 : 0)
            << "pro " << c.pro << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(Drawtitle, ZeroBytesLeaveTheScreenAlone) {
  // x % 250 + 1 is never 0, so the holes come from the diagonal pattern alone.
  for (int x = 0; x < 303; ++x)
    for (int y = 0; y < 19; ++y) title[x * 19 + y] = (x + y) % 3 == 0 ? 0 : uint8_t(x % 250 + 1);
  for (int p = 0; p < 4; ++p)
    for (int off = 0; off < 19200; ++off) m.vga().set_plane_byte(p, uint16_t(off), 200);
  vq::drawtitle(0xA000, title.data(), 1.0f);
  for (int x = 0; x < 303; ++x)
    for (int y = 0; y < 19; ++y) {
      const int sx = 9 + x, sy = 220 + y;
      const uint8_t want = (x + y) % 3 == 0 ? 200 : uint8_t(x % 250 + 1);
      ASSERT_EQ(m.vga().plane_byte(sx & 3, uint16_t(80 * sy + sx / 4)), want) << x << "," << y;
    }
}

}  // namespace
