// The scroller as the screen shows it: its length in retraces, one new display start a
// frame, what each detail level draws, the fire's fuel, and the state it leaves.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "machine/driverstate.h"
#include "scenes/scroller/flamscrl.h"
#include "scroller/scroller_support.h"
#include "support/fixture.h"
#include "video/xgraf.h"

namespace {

using vqtest::scroller::column_at;
using vqtest::scroller::Design;

// The frame a display start belongs to: frame n shows 2n on the second page (odd n) or the
// first (even n).
int frame_of(uint16_t start) {
  return start >= 32000 ? (start - 32000) / 2 : start / 2;
}

struct Level {
  const char* profile;
  int relspeed;
  bool dots, blanks;  // fire in '.' cells, in ' ' cells
};

// Runs the scene on a machine of a profile at a speed figure; keeps the pictures of the
// frames asked for.
class ScrollerRun : public vqtest::ProgramTest {
 protected:
  ScrollerRun(const char* profile, int relspeed) : ProgramTest(vqtest::virtual_config(profile)) {
    vq::relspeed = int16_t(relspeed);
    vq::modex(0);
    m.on_frame = [this](const pc::Picture& p) {
      starts.push_back(p.start);
      const int n = frame_of(p.start);
      if (keep.count(n) && p.start % 2 == 0 && !shots.count(n)) shots[n] = p;
    };
  }
  // The fire's value at a burning pixel of a kept frame.
  static int flame(const pc::Picture& p, int x, int y) {
    const uint8_t v = p.pixels[size_t(y * 320 + x)];
    return v >= 64 ? v - 64 : v;
  }
  std::vector<uint16_t> starts;
  std::set<int> keep;
  std::map<int, pc::Picture> shots;
  Design design;
};

class Scroller : public ScrollerRun, public ::testing::WithParamInterface<Level> {
 protected:
  Scroller() : ScrollerRun(GetParam().profile, GetParam().relspeed) {}
};

void PrintTo(const Level& l, std::ostream* os) {
  *os << l.profile << " at " << l.relspeed;
}

TEST_P(Scroller, Shows929FramesOnceThenAPlainScreen) {
  vq::flamscrl();
  // One new display start a frame, in order, each shown for exactly one retrace.
  std::vector<uint16_t> want;
  for (int n = 1; n <= 929; ++n) want.push_back(uint16_t(2 * n + (n % 2 ? 32000 : 0)));
  std::vector<uint16_t> shown;
  bool began = false;
  for (uint16_t s : starts) {
    began = began || s == want.front();
    if (began) shown.push_back(s);
  }
  // The retraces of the clearing at the end still show the last frame.
  while (shown.size() > want.size() && shown.back() == want.back()) shown.pop_back();
  EXPECT_EQ(shown, want);
  EXPECT_EQ(m.vga().crtc(0x13), 40);
  EXPECT_EQ(m.vga().crtc_start(), 0);
  for (int p = 0; p < 4; ++p)
    for (uint32_t off = 0; off < 65536; ++off)
      ASSERT_EQ(m.vga().plane_byte(p, uint16_t(off)), 0) << p << ":" << off;
}

TEST_P(Scroller, DrawsTilesAndBurnsWhatItsSpeedAllows) {
  keep = {101, 300, 333, 600, 611};
  vq::flamscrl();
  ASSERT_EQ(shots.size(), keep.size());
  const Level lv = GetParam();
  for (const auto& [n, p] : shots) {
    const int page = p.start >= 32000 ? 32000 : 0;
    int fire = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        int glyph, line;
        if (!column_at(p.start - page + x / 4, glyph, line)) continue;
        const uint8_t ch = design.cell(glyph, line, y / 16);
        const uint8_t got = p.pixels[size_t(y * 320 + x)];
        const bool burns = y >= 48 && ((ch == '.' && lv.dots) || (ch == ' ' && lv.blanks));
        if (burns) {
          ++fire;
          // A flame cell covers two pixels of a plane pair on two lines.
          const int x0 = x & ~1, y0 = y & ~1;
          ASSERT_EQ(got, p.pixels[size_t(y0 * 320 + x0)])
              << "frame " << n << " at " << x << "," << y;
          if (ch == '.') {
            ASSERT_TRUE(got >= 64 && got < 128) << "frame " << n << " at " << x << "," << y;
          } else {
            ASSERT_LE(got, 64) << "frame " << n << " at " << x << "," << y;
          }
        } else {
          const int tx = 4 * ((p.start - page + x / 4) % 4) + x % 4;
          ASSERT_EQ(got, design.tiles[size_t(Design::tile(ch) * 256 + (y % 16) * 16 + tx)])
              << "frame " << n << " at " << x << "," << y << " cell '" << ch << "'";
        }
      }
    if (lv.dots || lv.blanks) {
      EXPECT_GT(fire, 0) << "frame " << n;
    }
  }
}

// The machines of the four profiles, each at the speed figure it measures, and the edges of
// the levels.
INSTANTIATE_TEST_SUITE_P(
    Levels, Scroller,
    ::testing::Values(Level{"isa8", 50, false, false}, Level{"vlb", 89, false, false},
                      Level{"vlb", 90, true, false}, Level{"isa16", 100, true, false},
                      Level{"vlb", 150, true, false}, Level{"vlb", 151, true, true},
                      Level{"vlb", 400, true, true}, Level{"pci", 1300, true, true}),
    [](const auto& i) {
      return std::string(i.param.profile) + "_" + std::to_string(i.param.relspeed);
    });

class Fuel : public ScrollerRun {
 protected:
  Fuel() : ScrollerRun("vlb", 400) {}
};

TEST_F(Fuel, BurnsFromFrame12UntilSevenCharactersBeforeTheEnd) {
  // Bottom rows: the band of the fire that the fuel reaches first and leaves first.
  auto band = [&](int n, int y0, int y1, int& lit) {
    const pc::Picture& p = shots.at(n);
    const int page = p.start >= 32000 ? 32000 : 0;
    int sum = 0, count = 0;
    lit = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 320; ++x) {
        int glyph, line;
        if (!column_at(p.start - page + x / 4, glyph, line)) continue;
        const uint8_t ch = design.cell(glyph, line, y / 16);
        if (ch != ' ' && ch != '.') continue;
        const int v = flame(p, x, y);
        sum += v, ++count, lit += v != 0;
      }
    return count ? double(sum) / count : -1.0;
  };
  keep = {13, 16, 748, 800, 929};
  vq::flamscrl();
  ASSERT_EQ(shots.size(), keep.size());
  int lit = 0;
  band(13, 48, 240, lit);
  EXPECT_EQ(lit, 0) << "no fuel before frame 12";
  EXPECT_GT(band(16, 238, 240, lit), 30) << "the first fuel has reached the bottom row";
  // The fuel stops when the greeting's 26th character comes (frame 749): by frame 800 the
  // lowest 28 flame rows are dark; the fire above them still burns out.
  EXPECT_GT(band(748, 232, 240, lit), 30);
  band(800, 184, 240, lit);
  EXPECT_EQ(lit, 0);
  EXPECT_GT(band(800, 48, 150, lit), 5);
  band(929, 48, 240, lit);
  EXPECT_EQ(lit, 0) << "burnt out by the last frame";
}

}  // namespace
