// The landscape generator's rows and colours on values that can be worked out by hand.
#include "scenes/voxel/landgen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "machine/fmath.h"
#include "machine/helpers.h"

namespace {

class Landgen : public ::testing::Test {
 protected:
  Landgen() : randata(2048), height(65536, 0) {
    vq::ra1 = randata.data();
    vq::ra2 = vq::ra1 + 256;
    vq::ra3 = vq::ra1 + 512;
    vq::ra4 = vq::ra1 + 768;
  }
  void profiles(uint16_t v) {
    for (uint16_t& p : randata) p = v;
  }
  std::vector<uint16_t> randata;
  std::vector<uint8_t> height;
};

TEST_F(Landgen, ProfilesStayInRangeAndMeetAtTheirEnds) {
  vq::srand(99);
  for (uint16_t* ra : {vq::ra1, vq::ra2, vq::ra3, vq::ra4}) vq::makerand(ra);
  for (uint16_t* ra : {vq::ra1, vq::ra2, vq::ra3, vq::ra4}) {
    EXPECT_EQ(ra[0], 8192);
    EXPECT_EQ(ra[256], 8192);
    for (int i = 0; i <= 256; ++i) EXPECT_LE(ra[i], 16383);
  }
}

TEST_F(Landgen, FirstMidpointTakesFourTimesTheWholeStretchAndClamps) {
  // The first draw decides the middle: -130,048..130,048 around 8192, then clamped.
  for (unsigned seed : {1u, 5u, 99u, 2024u, 31337u}) {
    vq::srand(seed);
    const int32_t ny = (int32_t(vq::rand()) * (2 * 32512 + 1)) / 32768 - 32512;
    int32_t want = (8192 + 8192 + 4 * ny) >> 1;
    want = want < 0 ? 0 : want > 16383 ? 16383 : want;
    vq::srand(seed);
    vq::makerand(vq::ra1);
    EXPECT_EQ(vq::ra1[128], want) << "seed " << seed;
  }
}

TEST_F(Landgen, MakestripRaisesTheLandBetweenRows257And384) {
  profiles(8192);  // the four summed, shifted down by 9: 64 everywhere
  struct Case {
    int16_t no;
    float pro;
    int want;  // the height of every cell; 0: sea, 128 or 129 at random
  };
  const Case cases[] = {
      {100, 0.1f, 0},    {257, 0.1f, 0},    {340, 0.1f, 128 + 64 - 44},
      {384, 0.1f, 192},  {1000, 0.1f, 192}, {-5, 0.1f, 0},
      {100, 0.9f, 130},  {1000, 0.9f, 130},  // late in the scene the row number no longer counts
      {300, 0.66f, 190},
  };
  for (const Case& c : cases) {
    std::fill(height.begin(), height.end(), 0);
    vq::makestrip(height.data(), c.no, c.pro);
    const uint8_t* row = height.data() + (c.no & 255) * 256;
    for (int x = 0; x < 256; ++x) {
      if (c.want == 0)
        ASSERT_TRUE(row[x] == 128 || row[x] == 129) << c.no << " " << x;
      else
        ASSERT_EQ(row[x], c.want) << c.no << " " << x;
    }
    int others = 0;  // only that map row is written
    for (int i = 0; i < 65536; ++i) others += (i >> 8) != (c.no & 255) && height[i] != 0;
    EXPECT_EQ(others, 0);
  }
}

TEST_F(Landgen, ColorstripShadesBySlopeAcrossTheRow) {
  std::vector<uint8_t> color(65536, 0);
  struct Case {
    int (*h)(int);
    int x, want;
  };
  const Case cases[] = {
      {[](int) { return 180; }, 17, 64},                   // flat ground
      {[](int x) { return 128 + x / 2; }, 100, 68},        // half a unit per column
      {[](int x) { return x; }, 100, 72},                  // one unit per column
      {[](int x) { return 200 - x / 2; }, 100, 60},        // falling
      {[](int x) { return x == 2 ? 255 : 128; }, 0, 127},  // clamped at both ends
      {[](int x) { return x == 2 ? 255 : 128; }, 4, 2},
      {[](int x) { return x == 1 ? 255 : 128; }, 255, 127},  // x + 2 wraps to column 1
      {[](int x) { return x == 1 ? 255 : 128; }, 3, 2},      // x - 2 is column 1
  };
  for (const Case& c : cases) {
    for (int x = 0; x < 256; ++x) height[7 * 256 + x] = uint8_t(c.h(x));
    vq::colorstrip(height.data(), color.data(), 7);
    EXPECT_EQ(color[7 * 256 + c.x], c.want) << "column " << c.x;
  }
  EXPECT_EQ(color[6 * 256 + 0], 0);  // other rows untouched
}

// Both rows against their rules read literally, on random profiles and heights: the four
// shifted profiles wrap at different columns, and the sea cells draw in column order.
TEST_F(Landgen, StripsMatchTheirRulesOnRandomRows) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> value(0, 16383), byte(0, 255);
  for (const int16_t no : {int16_t(260), int16_t(333), int16_t(1000), int16_t(-77)}) {
    for (uint16_t& p : randata) p = uint16_t(value(rng));
    const float pro = no == 1000 ? 0.7f : 0.3f;
    int minus = 384 - no;
    if (pro > 0.65f) minus = int((pro - 0.65f) * 250);
    minus = std::clamp(minus, 0, 127);
    const float fno = float(no);
    const float f1 = float(vq::sin(double(fno / 23) + 2.5) + 1);
    const float f2 = float(vq::sin(double(fno / 21) + 1.5 + double(f1 / 3)) + 1);
    const float f3 = float(vq::sin(double(fno / 34) + 2.5) + 1);
    const float f4 = float(vq::sin(double(fno / 16) + 1.5 + double(f3 / 2)) + 1);
    const int pl[4] = {int(double(f1 * 4) + no / 2.0), int(double(f2 * 8) - no / 1.5),
                       int(float(no / 4) + f3 * 7), int(f4 * 3 - float(no / 3))};
    const uint16_t* ra[4] = {vq::ra1, vq::ra2, vq::ra3, vq::ra4};
    vq::srand(5);
    std::vector<uint8_t> want(256);
    for (int x = 0; x < 256; ++x) {
      int sum = 0;
      for (int k = 0; k < 4; ++k) sum += ra[k][(pl[k] + x) & 255];
      const int v = (sum >> 9) - minus;
      want[size_t(x)] = uint8_t(128 + (v < 0 ? vq::random(2) : v));
    }
    vq::srand(5);
    vq::makestrip(height.data(), no, pro);
    for (int x = 0; x < 256; ++x) ASSERT_EQ(height[size_t((no & 255) * 256 + x)], want[x]) << no;
  }
  std::vector<uint8_t> color(65536, 0);
  for (int x = 0; x < 256; ++x) height[40 * 256 + x] = uint8_t(byte(rng));
  vq::colorstrip(height.data(), color.data(), 40);
  for (int x = 0; x < 256; ++x) {
    const uint8_t* h = height.data() + 40 * 256;
    const int diff = 3 * h[(x + 2) & 255] - 2 * h[x] - h[(x + 254) & 255] + 64;
    ASSERT_EQ(color[40 * 256 + x], std::clamp(diff, 2, 127)) << x;
  }
}

}  // namespace
