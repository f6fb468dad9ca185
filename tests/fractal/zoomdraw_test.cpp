// The zoom's frame renderer: its set-up from the frame number, and the six passes against the
// per-pixel rule on random planes and row ranges.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "scenes/fractal/asmzoom.h"
#include "scenes/fractal/drawzoom.h"
#include "scenes/fractal/zoomview.h"
#include "support/fixture.h"
#include "support/portlog.h"
#include "video/xgraf.h"

namespace {

TEST(ZoomView, FrameZeroAndTheTableIndex) {
  const vq::ZoomView z = vq::zoomview(0);
  EXPECT_EQ(z.sdx, 0);
  EXPECT_EQ(z.sdy, 512);
  EXPECT_EQ(z.kdx, 0);
  EXPECT_EQ(z.kdy, 256);
  EXPECT_EQ(z.shx, 49024);  // -16512
  EXPECT_EQ(z.shy, 59264);  // -6272
  EXPECT_EQ(z.khx, 3968);
  EXPECT_EQ(z.khy, 9088);
  EXPECT_EQ(z.tune, 0);
  // A quarter turn a cycle: frame 48 steps across where frame 0 steps down.
  const vq::ZoomView q = vq::zoomview(48);
  EXPECT_EQ(q.sdx, uint16_t(-512));
  EXPECT_LE(std::abs(int16_t(q.sdy)), 1);
  const struct {
    int n, tune;
  } cases[] = {{45, 45}, {46, 45}, {47, 45}, {48, 0}, {1583, 45}, {1562, 26}};
  for (const auto& c : cases) EXPECT_EQ(vq::zoomview(c.n).tune, c.tune) << c.n;
}

class Asmzoom : public vqtest::MachineTest {
 protected:
  Asmzoom() { vq::modex(1); }
  uint8_t page_byte(uint16_t seg, int plane, int off) {
    return m.vga().plane_byte(plane, uint16_t((seg - 0xA000) * 16 + off));
  }
};

// The rule: logical column c, screen row r, from the finer level where the table says.
uint8_t expected(const std::vector<uint8_t>& coarse, const std::vector<uint8_t>& fine,
                 const vq::ZoomView& z, int c, int r) {
  const int k = c / 2, p = c % 2;
  const int a = vq::SKR[k * 184 + p * 92 + z.tune * 2],
            b = vq::SKR[k * 184 + p * 92 + z.tune * 2 + 1];
  const bool finer = r >= a && r < b;
  uint16_t x, y;
  if (finer) {
    x = uint16_t(z.shx + c * z.sdy + r * z.sdx);
    y = uint16_t(z.shy - c * z.sdx + r * z.sdy);
  } else {
    x = uint16_t(z.khx + c * z.kdy + r * z.kdx);
    y = uint16_t(z.khy - c * z.kdx + r * z.kdy);
  }
  const int row = y >> 8, col = x >> 8;
  return row < 192 ? (finer ? fine : coarse)[row * 256 + col] : 0;
}

TEST_F(Asmzoom, EveryPixelFollowsTheRowRangesAndTheTurnedGrid) {
  std::mt19937 rng(5);
  std::vector<uint8_t> coarse(0xC000), fine(0xC000);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 192; ++x) {
      coarse[y * 256 + x] = uint8_t(rng() | 1);
      fine[y * 256 + x] = uint8_t(rng() | 1);
    }
  // Random ranges, with whole columns of either level and empty ranges among them.
  std::vector<uint8_t> table(vq::skr_used);
  for (int i = 0; i < vq::skr_used; i += 2) {
    int a = int(rng() % 121), b = int(rng() % 121);
    if (a > b) std::swap(a, b);
    switch (rng() % 5) {
      case 0:
        a = b = 120;
        break;
      case 1:
        a = 0, b = 120;
        break;
      case 2:
        b = a;
        break;
    }
    table[i] = uint8_t(a);
    table[i + 1] = uint8_t(b);
  }
  vq::loadtwist(table.data());
  const struct {
    int n;
    uint16_t seg;
  } cases[] = {{0, 0xA000}, {2, 0xA4B0}, {47, 0xA960}, {301, 0xA000}, {1563, 0xA4B0}};
  for (const auto& c : cases) {
    vq::zoomvramptr = c.seg;
    vqtest::PortLog log(m);
    vq::drawzoom(coarse.data(), fine.data(), c.n);
    const vq::ZoomView z = vq::zoomview(c.n);
    for (int r = 0; r < 120; ++r)
      for (int col = 0; col < 160; ++col) {
        const uint8_t want = expected(coarse, fine, z, col, r);
        const int plane = (col % 2) * 2;
        ASSERT_EQ(page_byte(c.seg, plane, r * 80 + col / 2), want)
            << c.n << ": " << col << "," << r;
        ASSERT_EQ(page_byte(c.seg, plane + 1, r * 80 + col / 2), want)
            << c.n << ": " << col << "," << r;
      }
    // One Map Mask write a pass, left at the odd columns' planes.
    const auto seq = log.regs(0x3C4);
    const std::vector<std::pair<int, int>> masks = {{2, 3},  {2, 12}, {2, 3},
                                                    {2, 12}, {2, 3},  {2, 12}};
    EXPECT_EQ(seq, masks) << c.n;
  }
}

TEST_F(Asmzoom, RowsBelowThePlaneReadColourZeroAndBadRangesAreClamped) {
  // Planes of 0xFF everywhere they have bytes: every sample outside rows 0..191 shows 0.
  std::vector<uint8_t> coarse(0xC000, 0xFF), fine(0xC000, 0xFF);
  std::vector<uint8_t> table(vq::skr_used, 0);
  for (int i = 0; i < vq::skr_used; i += 2) table[i] = 120, table[i + 1] = 120;
  // Entries that break 0 <= a <= b <= 120.
  table[0] = 200, table[1] = 250;              // column 0, frame index 0
  table[184 + 92] = 90, table[184 + 93] = 10;  // column 3
  vq::loadtwist(table.data());
  EXPECT_EQ(vq::SKR[0], 120);
  EXPECT_EQ(vq::SKR[1], 120);
  EXPECT_EQ(vq::SKR[184 + 92], 10);
  EXPECT_EQ(vq::SKR[184 + 93], 10);
  // Views reaching below the coarser picture or above it (wrapped): the rows there read 0,
  // the rows back on it their own bytes. Steps up and down, none, and some too long for one.
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) coarse[y * 256 + x] = uint8_t((y * 7 + x) | 1);
  vq::fartwist = vq::SKR;
  vq::fartune = 0;
  vq::farfrac1 = fine.data();
  vq::farfrac2 = coarse.data();
  vq::farvram = 0xA4B0;
  const struct {
    uint16_t khy, kdy;
  } views[] = {
      {0x8000, 0x0180},  // row 128 at the top, 1.5 rows a screen row: off the plane, back
      {0x0400, 0xFF00},  // up past row 0 to 255 and on up into the plane again
      {0xBFFF, 0x0001},  // the last fraction of row 191, then below
      {0xC000, 0x0001},  // the first row below, never back within 120 rows
      {0x1234, 0x0000},  // one row all the way down
      {0xC100, 0x0000},  // one row below the plane all the way down
      {0x0000, 0x8000},  // rows 0 and 128 by turns
      {0xB000, 0x7000},  // leaps that wrap
      {0xBF80, 0xFFC0},  // up from the edge by a quarter of a row
  };
  for (const auto& v : views) {
    vq::khx = 0x1000, vq::kdx = 0x0033, vq::khy = v.khy, vq::kdy = v.kdy;
    vq::asmzoom();
    for (int r = 0; r < 120; ++r)
      for (int col : {0, 1, 7, 159}) {
        const int c = col;  // the logical column, as the grid takes it
        const uint16_t x = uint16_t(vq::khx + c * vq::kdy + r * vq::kdx);
        const uint16_t y = uint16_t(vq::khy - c * vq::kdx + r * vq::kdy);
        const int row = y >> 8;
        ASSERT_EQ(page_byte(0xA4B0, (col % 2) * 2, r * 80 + col / 2),
                  row < 192 ? coarse[row * 256 + (x >> 8)] : 0)
            << std::hex << v.khy << " by " << v.kdy << std::dec << ": " << col << "," << r;
      }
  }
}

}  // namespace
