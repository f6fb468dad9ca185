// The morph's inner loops and step rule against slow versions of the same rules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/driverstate.h"
#include "pc/pc.h"
#include "picture/picture_support.h"
#include "scenes/picture/asmorph.h"
#include "scenes/picture/morph.h"

namespace {

using vqtest::picture::random_bytes;
using vqtest::picture::screen;

// Checks the morph's point mover, window copy and step rule against plain models or fixed values.
// Words in the areas lie low byte first, and the high byte of a position word is the whole
// coordinate. A test that runs the loops fills a MorphState, calls attach, and only then calls
// gomorph or drawmorph, which reach its memory through the globals in vq::asmorph.
uint16_t word(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}

// Owns the memory behind raw global pointers, so it must outlive the calls that use them.
// Assigning a new vector to buffer or tri can move the bytes, so attach comes after such
// assignments.
struct MorphState {
  std::vector<uint8_t> buffer = std::vector<uint8_t>(65536);
  std::vector<uint8_t> tri = std::vector<uint8_t>(3 * 65536);
  uint8_t* area(int a) { return tri.data() + a * 65536; }
  void attach(uint16_t pix) {
    vq::asmorph::mobuffer = buffer.data();
    vq::asmorph::mo192 = tri.data();
    vq::asmorph::pixies = pix;
  }
};

TEST(MorphLoops, GomorphMatchesTheRuleOnRandomPoints) {
  // Counts that leave one, two and three points past whole fours; 0 counts as 65,536, whose
  // records wrap round the areas four times.
  const uint16_t counts[] = {5001, 10002, 15003, 0};
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    MorphState s;
    s.buffer = random_bytes(65536, seed);
    s.tri = random_bytes(3 * 65536, seed + 10);
    const uint16_t pix = counts[seed - 1];
    std::vector<uint8_t> want_buf = s.buffer, want_tri = s.tri;
    // Slow version: clear the shown rows, move every coordinate, plot in point order.
    std::memset(want_buf.data(), 0, 51200);
    for (uint32_t i = 0; i < (pix ? pix : 65536u); ++i) {
      uint8_t whole[3];
      for (int a = 0; a < 3; ++a) {
        // 65,536 bytes hold 16,384 four-byte records, so point 16,384 gives offset 65,536 & 0xFFFF
        // = 0 and moves record 0 a second time.
        uint8_t* rec = want_tri.data() + a * 65536 + (4 * i & 0xFFFF);
        // The sum wraps at 16 bits, which random steps do reach: 0xFF80 + 0x0100 gives 0x0080.
        const uint16_t pos = uint16_t(word(rec) + word(rec + 2));
        rec[0] = uint8_t(pos);
        rec[1] = uint8_t(pos >> 8);
        whole[a] = uint8_t(pos >> 8);
      }
      want_buf[whole[1] * 256 + whole[0]] = whole[2];
    }
    s.attach(pix);
    vq::asmorph::gomorph();
    EXPECT_EQ(s.buffer, want_buf) << "seed " << seed;
    EXPECT_EQ(s.tri, want_tri) << "seed " << seed;
  }
}

TEST(MorphLoops, LaterPointWinsAPixelAndRowsBelow200AreKeptOffScreen) {
  MorphState s;
  // Points 0 and 1 meet at (10, 20); point 2 sits at row 230.
  const uint8_t pos[3][3] = {{10, 20, 7}, {10, 20, 9}, {40, 230, 5}};
  // Only the high byte of each position is set; the steps stay zero, so gomorph plots the points
  // where they stand.
  for (int i = 0; i < 3; ++i)
    for (int a = 0; a < 3; ++a) s.area(a)[4 * i + 1] = pos[i][a];
  s.attach(3);
  vq::asmorph::gomorph();
  EXPECT_EQ(s.buffer[20 * 256 + 10], 9);
  EXPECT_EQ(s.buffer[230 * 256 + 40], 5);
}

class MorphScreen : public vqtest::MachineTest {};

TEST_F(MorphScreen, DrawmorphFillsColumns32To287OfRows0To199Only) {
  pc::set_mode(0x13);
  // The marker fills all 64K, so a write outside the window shows in the side columns or in rows
  // 200 to 203.
  for (uint32_t off = 0; off < 65536; ++off) pc::vwrite(uint16_t(off), 0xEE);
  MorphState s;
  s.buffer = random_bytes(65536, 7);
  s.attach(1);
  vq::asmorph::drawmorph();
  for (int y = 0; y < 204; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint8_t want = (y < 200 && x >= 32 && x < 288) ? s.buffer[y * 256 + x - 32] : 0xEE;
      ASSERT_EQ(screen(m, uint16_t(320 * y + x)), want) << "x " << x << " y " << y;
    }
}

TEST(MorphSteps, EveryPointArrivesExactlyAfterStepsAdvances) {
  for (int16_t steps : {1, 2, 7, 48, 50, 96}) {
    MorphState s;
    const uint16_t pix = 4000;
    const auto first = random_bytes(3 * pix, 100 + steps);
    auto second = random_bytes(3 * pix, 200 + steps);
    // A few points whose pictures agree, and the extremes of every coordinate.
    for (int i = 0; i < 30; ++i)
      for (int a = 0; a < 3; ++a) second[3 * i + a] = first[3 * i + a];
    // Point 40 must end on 255 and point 41 on 0 in x, y and colour, where an overshoot of one
    // would wrap round.
    for (int a = 0; a < 3; ++a) second[3 * 40 + a] = 255, second[3 * 41 + a] = 0;
    vq::morphing::makefirst(s.area(0), s.area(1), s.area(2), first.data(), pix);
    vq::morphing::finddiff(s.area(0), s.area(1), s.area(2), second.data(), pix, steps);
    s.attach(pix);
    for (int k = 0; k < steps; ++k) {
      vq::asmorph::gomorph();
      // The last advance needs no check here, as the loop below covers all points.
      if (k + 1 == steps) break;
      for (int i = 0; i < 30; ++i)  // agreeing points never leave their place
        for (int a = 0; a < 3; ++a) ASSERT_EQ(s.area(a)[4 * i + 1], first[3 * i + a]);
    }
    for (uint32_t i = 0; i < pix; ++i)
      for (int a = 0; a < 3; ++a)
        ASSERT_EQ(s.area(a)[4 * i + 1], second[3 * i + a])
            << "steps " << steps << " point " << i << " coordinate " << a;
  }
}

TEST(MorphSteps, StepCountIsHalfTheSpeedBetween1And96) {
  // Halves round down before the limits apply: 101 gives 50, 1 gives 0 and is raised to 1, 250
  // gives 125 and is cut to 96.
  const struct {
    int16_t relspeed, steps;
  } cases[] = {{0, 1},    {1, 1},    {2, 1},    {3, 1},    {100, 50},
               {101, 50}, {192, 96}, {250, 96}, {400, 96}, {1300, 96}};
  for (auto c : cases) EXPECT_EQ(vq::morphing::stepcount(c.relspeed), c.steps) << c.relspeed;
}

}  // namespace
