// The fractal tree's background opening, its squeeze, its branch parameters and tables.
#include "scenes/fractal/ifs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace t = vq::ifstree;

TEST(Ifs, BackgroundOpensAndClosesAlongAQuarterSine) {
  struct Case {
    float pro;
    int rows;
  };
  const Case cases[] = {
      {0.0f, 0},   {0.1f, 0},   {0.14f, 0},  {0.16f, 61},   {0.175f, 141}, {0.2f, 200}, {0.3f, 200},
      {0.4f, 200}, {0.5f, 200}, {0.7f, 200}, {0.925f, 141}, {0.97f, 0},    {1.0f, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(t::turn(c.pro), c.rows) << c.pro;
}

TEST(Ifs, SqueezeCentresTheRowsAndTakesEvenlySpacedSourceRows) {
  // Source row r, column c holds r + c (columns past 255 hold 0xEE and must not show).
  std::vector<uint8_t> pic(64000);
  for (int r = 0; r < 200; ++r)
    for (int c = 0; c < 320; ++c) pic[r * 320 + c] = c < 256 ? uint8_t(r + c) : 0xEE;
  struct Case {
    int number;
    int blanks;
    std::vector<int> first_sources;  // source rows of the first shown rows
  };
  const Case cases[] = {
      {200, 0, {0, 1, 2, 3}},
      {101, 50, {0, 2, 4, 6}},  // rounded down to 100 rows
      {7, 97, {0, 33, 66, 99, 133, 166}},
      {1, 100, {}},  // rounded down to none
      {0, 100, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> plane(65536, 0x55);
    t::scale(pic.data(), plane.data(), c.number);
    const int shown = 200 - 2 * c.blanks;
    for (int y = 0; y < 200; ++y) {
      const bool blank = y < c.blanks || y >= c.blanks + shown;
      for (int x = 0; x < 256; ++x) {
        if (blank) {
          ASSERT_EQ(plane[y * 256 + x], 0) << c.number << " row " << y;
          continue;
        }
        const int k = y - c.blanks;
        const int src = k * (51200 / (c.number & ~1)) / 256;
        ASSERT_LT(src, 200);
        ASSERT_EQ(plane[y * 256 + x], uint8_t(src + x)) << c.number << " row " << y;
      }
    }
    for (size_t i = 0; i < c.first_sources.size(); ++i)
      EXPECT_EQ(plane[(c.blanks + i) * 256], uint8_t(c.first_sources[i])) << c.number;
    for (int i = 200 * 256; i < 65536; ++i) ASSERT_EQ(plane[i], 0x55) << "row 200 on is left";
  }
}

TEST(Ifs, BranchParametersAtTheStartAndTheEnd) {
  t::number = 3;
  t::rfac1 = 31;
  t::rfac2 = 41;
  t::setparameters(0);
  EXPECT_EQ(t::sizefac, 0.0f);
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(t::lbend[c], 0);
    EXPECT_EQ(t::rbend[c], 0);
    // Level 0 keeps its length; nothing below it grows while the size factor is 0.
    EXPECT_EQ(t::lfac[c], c == 0 ? 52768 : 0) << c;
    EXPECT_EQ(t::rfac[c], c == 0 ? 52768 : 0) << c;
  }
  t::setparameters(1);
  EXPECT_EQ(t::sizefac, 1.0f);
  EXPECT_FLOAT_EQ(t::async, 0.025f);
  const int16_t lb[7] = {-17, 15, 39, 40, 19, -13, -38}, rb[7] = {5, 30, 26, -3, -29, -28, 0};
  const uint16_t lf[7] = {55384, 58490, 51813, 46768, 51979, 58538, 55233};
  const uint16_t rf[7] = {58550, 57337, 52113, 47464, 47469, 52125, 57345};
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(t::lbend[c], lb[c]) << c;
    EXPECT_EQ(t::rbend[c], rb[c]) << c;
    EXPECT_EQ(t::lfac[c], lf[c]) << c;
    EXPECT_EQ(t::rfac[c], rf[c]) << c;
  }
  // More trunks bend less.
  t::number = 10;
  t::setparameters(1);
  EXPECT_EQ(t::lbend[2], 11);
}

TEST(Ifs, DirectionTablesStepOnePixel) {
  std::vector<int16_t> s(256), c(256);
  t::maketables(s.data(), c.data());
  struct Case {
    int i, sin, cos;
  };
  // Truncated toward zero: 181.02 and -181.02 both lose their fraction the same way.
  for (const Case& k : {Case{0, 0, 256}, Case{32, 181, 181}, Case{64, 256, 0}, Case{128, 0, -256},
                        Case{160, -181, -181}, Case{192, -256, 0}}) {
    EXPECT_EQ(s[k.i], k.sin) << k.i;
    EXPECT_EQ(c[k.i], k.cos) << k.i;
  }
}

}  // namespace
