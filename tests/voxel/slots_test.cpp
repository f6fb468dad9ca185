// The voxel scenes keep their slots on the song clock, and give a late slot back at once.
#include <gtest/gtest.h>

#include <vector>

#include "machine/driverstate.h"
#include "machine/timeline.h"
#include "scenes/voxel/eye.h"
#include "scenes/voxel/voxel.h"
#include "support/fixture.h"
#include "video/xgraf.h"

namespace {

namespace tl = vq::timeline;

constexpr double frame_units = 1000.0 / 59.94 * 1.00285;  // one retrace in scene units

class Slots : public vqtest::ProgramTest {
 protected:
  explicit Slots(const char* profile = "vlb") : ProgramTest(vqtest::virtual_config(profile)) {
    vq::relspeed = 400;
    vq::modex(0);  // mode 13h first, as the calibration leaves it: the 60 Hz timing
    m.on_frame = [this](const pc::Picture& p) {
      shown.push_back({int32_t(m.song_units().value_or(-1)), p.start});
    };
  }
  void wait_until(int32_t units) {
    while (song() < units) {
    }
  }
  // Display pages in the order they came up between two song times.
  std::vector<int> pages(int32_t from, int32_t to) const {
    std::vector<int> order;
    for (const Shown& s : shown)
      if (s.song > from && s.song < to && (order.empty() || order.back() != s.start / 19200))
        order.push_back(s.start / 19200);
    return order;
  }
  struct Shown {
    int32_t song;
    uint16_t start;
  };
  std::vector<Shown> shown;
};

TEST_F(Slots, EyeWaitsFor26600AndEndsAt47500) {
  vq::eye();
  const int32_t end = song();
  // The first new display start comes one drawing and a retrace after 26,600 (drawing is
  // faster than the display here, so which page that is varies).
  int32_t first = -1;
  for (const Shown& s : shown)
    if (s.start != 0) {
      first = s.song;
      break;
    }
  EXPECT_GE(first, tl::kEyeBegin);
  EXPECT_LE(first, tl::kEyeBegin + 2 * frame_units);
  // After the last frame the ending takes 15 retraces and two clears; the last page may first
  // wait to be shown, as may the first page of the ending.
  EXPECT_GE(end, tl::kEyeEnd + 14 * frame_units);
  EXPECT_LE(end, tl::kEyeEnd + 18 * frame_units + 10);
  // Black everywhere afterwards.
  for (int p = 0; p < 4; ++p)
    for (int off = 0; off < 65536; off += 97) ASSERT_EQ(m.vga().plane_byte(p, uint16_t(off)), 0);
}

TEST_F(Slots, LandscapeEndsAt199900) {
  wait_until(190000);
  vq::voxel();
  const int32_t end = song();
  // 70 retraces of fading follow the last frame, whose page may first wait to be shown.
  EXPECT_GE(end, tl::kVoxelEnd + 69 * frame_units);
  EXPECT_LE(end, tl::kVoxelEnd + 72 * frame_units + 10);
}

class Ending : public Slots, public ::testing::WithParamInterface<int32_t> {};

TEST_P(Ending, FadesTheColourUnderThePageCentre) {
  // Whichever page the last frame went to, the zoomed-in screen ends black at its centre.
  pc::Picture last;
  m.on_frame = [&](const pc::Picture& p) { last = p; };
  wait_until(GetParam());
  vq::voxel();
  ASSERT_EQ(last.pixels.size(), 320u * 240u);
  const uint8_t col = last.pixels[100 * 320 + 160];
  EXPECT_EQ(last.rgb8[col * 3] + last.rgb8[col * 3 + 1] + last.rgb8[col * 3 + 2], 0)
      << "last page at " << last.start;
}

// Starts a retrace apart end on different pages.
INSTANTIATE_TEST_SUITE_P(Starts, Ending, ::testing::Values(190000, 190017, 190034),
                         [](const auto& info) { return "at_" + std::to_string(info.param); });

TEST_F(Slots, ScenesEnteredAfterTheirSlotShowOneFrameAndEnd) {
  wait_until(48000);
  int32_t from = song();
  vq::eye();
  // Loading (the palette takes 48 retraces), one frame, the ending: no long slot.
  EXPECT_LE(song() - from, (48 + 18) * frame_units);
  wait_until(200500);
  from = song();
  vq::voxel();
  EXPECT_LE(song() - from, (48 + 72) * frame_units);
}

class Resolution : public Slots, public ::testing::WithParamInterface<int> {};

TEST_P(Resolution, SlowMachinesGetHalfTheColumns) {
  vq::relspeed = int16_t(GetParam());
  std::vector<uint8_t> mid;  // a picture from the middle of the flight, before the zoom
  m.on_frame = [&](const pc::Picture& p) {
    const int64_t t = m.song_units().value_or(0);
    if (mid.empty() && t > 195000 && t < 196000) mid = p.pixels;
  };
  wait_until(190000);
  vq::voxel();
  ASSERT_EQ(mid.size(), 320u * 240u);
  int pairs = 0;
  for (int i = 0; i < 320 * 240; i += 2) pairs += mid[size_t(i)] == mid[size_t(i) + 1];
  if (GetParam() < 300)
    EXPECT_EQ(pairs, 160 * 240) << "each sample fills two pixels";
  else
    EXPECT_LT(pairs, 160 * 240 * 95 / 100) << "every pixel sampled on its own";
}

INSTANTIATE_TEST_SUITE_P(Speeds, Resolution, ::testing::Values(100, 299, 300),
                         [](const auto& info) { return "speed_" + std::to_string(info.param); });

// Slow enough that every drawn page reaches the screen: the order shows in the pictures.
class SlowSlots : public Slots {
 protected:
  SlowSlots() : Slots("isa16") {}
};

TEST_F(SlowSlots, EyeDrawsPages120AndLandscape012) {
  const auto cycles = [](const std::vector<int>& order, int first) {
    if (order.size() < 6 || order[0] != first) return false;
    for (size_t i = 1; i < order.size(); ++i)
      if (order[i] != (order[i - 1] + 1) % 3) return false;
    return true;
  };
  vq::eye();
  // Page 0 is the display start left from before the scene.
  EXPECT_TRUE(cycles(pages(26000, 47400), 0));
  shown.clear();
  wait_until(198000);
  const int32_t from = song();
  vq::voxel();
  std::vector<int> land = pages(from, 199800);
  ASSERT_FALSE(land.empty());
  land.erase(land.begin());  // the display start the eye left behind
  EXPECT_TRUE(cycles(land, 0));
}

}  // namespace
