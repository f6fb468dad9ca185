// The surface flight: its path over the world, its end on the song clock, its pages, its
// detail level and the arrow keys on the heading.
#include "scenes/terrain/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "machine/driverstate.h"
#include "machine/keyscan.h"
#include "machine/timeline.h"
#include "scenes/terrain/model.h"
#include "support/fixture.h"
#include "video/xgraf.h"

namespace {

namespace tl = vq::timeline;
constexpr double frame_units = 1000.0 / 59.94 * 1.00285;  // one retrace in scene units

TEST(SurfacePath, StaysInsideTheWorldForEveryProgress) {
  float x0 = 0, y0 = 0, v0 = 0, x1 = 0, y1 = 0, v1 = 0;
  for (int k = 0; k <= 8300; ++k) {
    const float pro = 0.17f + float(k) / 10000;
    float x, y, v;
    vq::surfpath(pro, 0, x, y, v);
    ASSERT_GE(x, vq::kMinPos) << pro;
    ASSERT_LE(x, vq::kMaxPosX) << pro;
    ASSERT_GE(y, vq::kMinPos) << pro;
    ASSERT_LE(y, vq::kMaxPosY) << pro;
    if (k == 0) x0 = x, y0 = y, v0 = v;
    if (k == 8300) x1 = x, y1 = y, v1 = v;
  }
  // From cell 315 on a circle of 510 units to cell 1719 on one of 3000; about 1.24 turns.
  EXPECT_NEAR(std::hypot(x0 - 80610, y0 - 78500), 510, 1);
  EXPECT_NEAR(std::hypot(x1 - 440000, y1 - 78500), 3000, 1);
  EXPECT_NEAR(v1 - v0, 10119, 2);
}

class Surface : public vqtest::ProgramTest {
 protected:
  explicit Surface(const char* profile = "vlb") : ProgramTest(vqtest::virtual_config(profile)) {
    vq::relspeed = 400;
    vq::modex(0);
    m.on_frame = [this](const pc::Picture& p) {
      const int32_t t = int32_t(m.song_units().value_or(-1));
      if (t >= keep_from) shown.push_back({t, p.start, p.pixels});
    };
  }
  void wait_until(int32_t units) {
    while (song() < units) {
    }
  }
  struct Shown {
    int32_t song;
    uint16_t start;
    std::vector<uint8_t> pixels;
  };
  std::vector<Shown> shown;
  int32_t keep_from = 0;  // pictures before this song time are not kept
};

TEST_F(Surface, EndsAt325200AndHoldsTheLastPictureFor1000) {
  keep_from = 322000;
  wait_until(322000);
  vq::surface();
  const int32_t end = song();
  EXPECT_GE(end, tl::kSurfaceEnd + tl::kSurfaceHold);
  EXPECT_LE(end, tl::kSurfaceEnd + tl::kSurfaceHold + 2 * frame_units + 10);
  // The pages come up in the order 0, 1, 2, 0, ... after the palette has faded in; the last
  // one stays.
  std::vector<int> order;
  for (const Shown& s : shown)
    if (s.song > 323000 && (order.empty() || order.back() != s.start / 19200))
      order.push_back(s.start / 19200);
  ASSERT_GE(order.size(), 30u);
  for (size_t i = 1; i < order.size(); ++i) ASSERT_EQ(order[i], (order[i - 1] + 1) % 3) << i;
  int32_t last_change = 0;
  for (size_t i = 1; i < shown.size(); ++i)
    if (shown[i].pixels != shown[i - 1].pixels) last_change = shown[i].song;
  // The frame that finds the end drawn, then shown behind the page waiting before it.
  EXPECT_LE(last_change, tl::kSurfaceEnd + 4 * frame_units);
}

TEST_F(Surface, EnteredAfterItsEndDrawsOneFrameAndHolds) {
  keep_from = tl::kSurfaceEnd + 500;
  wait_until(keep_from);
  const int32_t from = song();
  vq::surface();
  // Loading (the palette takes 48 retraces), one frame, the hold.
  EXPECT_LE(song() - from, (48 + 3) * frame_units + tl::kSurfaceHold + 10);
  ASSERT_FALSE(shown.empty());
  std::set<uint8_t> colours(shown.back().pixels.begin(), shown.back().pixels.end());
  EXPECT_GT(colours.size(), 20u);  // the ground, not a blank page
}

class Detail : public Surface, public ::testing::WithParamInterface<const char*> {
 protected:
  Detail() : Surface(GetParam()) {}
};

TEST_P(Detail, FastMachinesDrawEveryColumnSlowOnesInPairs) {
  // The speed figure a calibration on this profile gives (4.00 or 1.00).
  const bool fast = std::string(GetParam()) == "vlb";
  vq::relspeed = fast ? 400 : 100;
  keep_from = 324000;
  wait_until(keep_from);
  vq::surface();
  ASSERT_FALSE(shown.empty());
  const std::vector<uint8_t>& p = shown.back().pixels;
  ASSERT_EQ(p.size(), 320u * 240u);
  int pairs = 0;
  for (int i = 0; i < 320 * 240; i += 2) pairs += p[size_t(i)] == p[size_t(i) + 1];
  if (fast)
    EXPECT_LT(pairs, 160 * 240 * 95 / 100);
  else
    EXPECT_EQ(pairs, 160 * 240);
}

INSTANTIATE_TEST_SUITE_P(Profiles, Detail, ::testing::Values("vlb", "isa16"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(Surface, ArrowKeysStepTheHeadingsRateEachFrame) {
  struct Case {
    const char* name;
    bool left, right;
    float step;
  };
  const Case cases[] = {{"right", false, true, 0.5f},
                        {"left", true, false, -0.5f},
                        {"both", true, true, 0.0f},
                        {"none", false, false, 0.0f}};
  // Entered after the end, the scene draws exactly one frame: one step of each.
  keep_from = 1 << 30;
  wait_until(tl::kSurfaceEnd);
  for (const Case& c : cases) {
    vq::pressed[vq::kLeft] = c.left;
    vq::pressed[vq::kRight] = c.right;
    vq::surface();
    EXPECT_EQ(vq::surfddv, c.step) << c.name;
    EXPECT_EQ(vq::surfdv, c.step) << c.name;
  }
  vq::pressed[vq::kLeft] = vq::pressed[vq::kRight] = 0;
}

TEST_F(Surface, HeldRightArrowThroughTheKeyboardKeepsTheHeadingDrifting) {
  // Right held for 10 drawn frames (the keyboard controller's make and break codes), then
  // released: the rate stays at 5 units a frame.
  keep_from = 1 << 30;
  wait_until(320000);
  const uint64_t t0 = m.now_ns();
  const uint64_t frame_ns = 1000000000ull * 527 * 800 / 25175000;  // one retrace
  m.schedule_key(t0 + 60 * frame_ns + frame_ns / 2, 0x4D);
  m.schedule_key(t0 + 70 * frame_ns + frame_ns / 2, 0xCD);
  vq::surface();
  EXPECT_FLOAT_EQ(vq::surfddv, 5.0f);
  EXPECT_GT(vq::surfdv, 5.0f * 100);  // still drifting long after the release
}

}  // namespace
