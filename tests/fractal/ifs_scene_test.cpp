// The fractal tree on the song clock: its slot, what the screen shows as it goes, the keys,
// and the random choices.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "machine/helpers.h"
#include "machine/timeline.h"
#include "scenes/fractal/ifs.h"
#include "support/fixture.h"

namespace {

namespace t = vq::ifstree;
using vq::timeline::kIfsBegin;
using vq::timeline::kIfsEnd;

// What one shown picture holds in the scene's 256-column window.
struct Look {
  double pro;       // progress at the retrace that showed it
  int floor_rows;   // rows with background, lit or in shadow
  int lit, shaded;  // branch pixels in their own colours, and in their shadowed copies
  bool outside;     // anything drawn left or right of the window
};

Look look(const pc::Picture& p, int64_t song) {
  Look l{double(song - kIfsBegin) / (kIfsEnd - kIfsBegin), 0, 0, 0, false};
  for (int y = 0; y < p.rows; ++y) {
    bool floor = false;
    for (int x = 0; x < p.width; ++x) {
      const uint8_t c = p.pixels[y * p.width + x];
      if (x < 32 || x >= 288) {
        l.outside |= c != 0;
        continue;
      }
      floor |= (c > 0 && c < 64) || (c > 64 && c < 128);
      l.lit += c >= 128 && c < 136;
      l.shaded += c >= 192 && c < 200;
    }
    l.floor_rows += floor;
  }
  return l;
}

class IfsScene : public vqtest::ProgramTest {
 protected:
  IfsScene() {
    m.on_frame = [this](const pc::Picture& p) {
      const auto song = m.song_units();
      if (song && *song >= kIfsBegin) looks.push_back(look(p, *song));
      if (on_picture) on_picture(p);
    };
  }
  void wait_until(int32_t units) {
    while (song() < units) {
    }
  }
  std::vector<Look> looks;
  std::function<void(const pc::Picture&)> on_picture;
};

TEST_F(IfsScene, OpensGrowsRisesShrinksAndClosesInItsSlot) {
  wait_until(200000);
  vq::ifs();
  const int32_t end = song();
  EXPECT_GE(end, kIfsEnd);
  EXPECT_LT(end, kIfsEnd + 20);  // the last frame and a tick
  ASSERT_GT(looks.size(), 2000u);
  bool opening = false, closing = false;
  for (const Look& l : looks) {
    EXPECT_FALSE(l.outside) << l.pro;
    // A frame shown at a retrace may be up to one frame old: margins of a hundredth.
    if (l.pro < 0.14 || l.pro > 0.96) {
      EXPECT_EQ(l.floor_rows, 0) << l.pro;
    }
    if (l.pro > 0.21 && l.pro < 0.89) {
      EXPECT_GE(l.floor_rows, 198) << l.pro;
    }
    opening |= l.pro < 0.2 && l.floor_rows > 20 && l.floor_rows < 180;
    closing |= l.pro > 0.9 && l.floor_rows > 20 && l.floor_rows < 180;
    // Lying in its own shadow until 0.28, then lifted off it.
    if (l.pro > 0.02 && l.pro < 0.27) {
      EXPECT_EQ(l.lit, 0) << l.pro;
      EXPECT_GT(l.shaded, 20) << l.pro;
    }
    if (l.pro > 0.32 && l.pro < 0.97) {
      EXPECT_GT(l.lit, 2 * l.shaded + 20) << l.pro;
    }
  }
  EXPECT_TRUE(opening);
  EXPECT_TRUE(closing);
  // The last frame: the floor closed and the figure shrunk to nothing.
  EXPECT_EQ(looks.back().floor_rows + looks.back().lit + looks.back().shaded, 0);
}

TEST_F(IfsScene, StartedAfterItsEndDrawsOneFrameAndReturns) {
  wait_until(kIfsEnd + 5000);
  const int32_t begin = song();
  vq::ifs();
  // Loading and the palette's 48 retraces, then one frame.
  EXPECT_LT(song() - begin, 1000);
  for (const Look& l : looks) EXPECT_EQ(l.floor_rows + l.lit + l.shaded, 0);
}

TEST_F(IfsScene, FunctionKeysSetTheTrunksAndTheArrowsSpinForGood) {
  wait_until(240000);
  const uint64_t s = 1000000000;  // one second of machine time
  const uint64_t t0 = m.now_ns();
  const struct {
    double at;
    uint8_t byte;
  } keys[] = {{1.5, 0x44}, {1.6, 0xC4},                                // F10
              {2.0, 0xE0}, {2.001, 0x4D}, {3.0, 0xE0}, {3.001, 0xCD},  // Right held 1 s
              {4.2, 0x3B}, {4.3, 0xBB}};                               // F1
  for (const auto& k : keys) m.schedule_key(t0 + uint64_t(k.at * s), k.byte);
  std::vector<std::pair<double, float>> spin;  // ddv by seconds since t0
  std::map<int, int> trunks;                   // number by tenths of a second
  on_picture = [&](const pc::Picture&) {
    const double at = double(m.now_ns() - t0) / s;
    spin.push_back({at, t::ddv});
    trunks[int(at * 10)] = t::number;
  };
  vq::ifs();
  EXPECT_EQ(trunks[18], 10);
  EXPECT_EQ(trunks[40], 10);
  EXPECT_EQ(t::number, 1);
  float held = 0;
  for (const auto& [at, ddv] : spin) {
    if (at < 1.99) {
      EXPECT_EQ(ddv, 0) << at;
    } else if (at > 2.1 && at < 2.99) {
      EXPECT_GT(ddv, held) << at;  // speeding up while held
    } else if (at > 3.05) {
      EXPECT_EQ(ddv, held) << at;  // and keeping the rate after
    }
    if (at < 3.05) held = ddv;
  }
  EXPECT_GT(held, 10.0f);
  // Into the next pass: the spin goes on from where it was.
  const float dv = t::dv;
  vq::ifs();
  EXPECT_EQ(t::ddv, held);
  EXPECT_EQ(t::dv, dv + held);
}

TEST_F(IfsScene, RandomChoicesAreMostlyThreeOrFiveTrunks) {
  wait_until(kIfsEnd + 1000);
  std::map<int, int> seen;
  for (unsigned seed = 1; seed <= 80; ++seed) {
    vq::srand(seed);
    vq::ifs();
    const int first = t::number;
    vq::srand(seed);
    vq::ifs();
    ASSERT_EQ(t::number, first) << "seed " << seed;
    ASSERT_GE(first, 1);
    ASSERT_LE(first, 8);
    ++seen[first];
  }
  EXPECT_GT(seen[3], 80 / 2);
  EXPECT_GT(seen[5], 4);
  EXPECT_LT(seen[5], seen[3]);
  EXPECT_GT(seen.size(), 2u) << "now and then another count";
}

}  // namespace
