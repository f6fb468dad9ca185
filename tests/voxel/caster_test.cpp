// The caster's loops against slow, literal versions of their rules on random inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scenes/voxel/asmvoxel.h"
#include "scenes/voxel/copper.h"
#include "scenes/voxel/voxrender.h"
#include "support/fixture.h"

namespace {

using Block = std::vector<uint8_t>;

// Tallies of which branch each ray step took. The random-scene test adds them up over its rounds
// and requires every sum to be above 0, so a match can't pass with a branch left untried. long_run
// overlaps the others: a run over 32 pixels is counted there as well as under its own kind.
struct Counts {
  int hidden = 0, one = 0, two_blend = 0, two_flat = 0, ramp = 0, flat = 0, long_run = 0;
};

// The cast of one frame, written as the rules read: no shared helpers with the real loop.
Block reference_cast(Block page, const Block& hmap, const Block& cmap, const Block& proj,
                     const uint8_t* rays, const uint8_t* leap, uint16_t xpos, uint16_t ypos,
                     uint8_t alt, Counts& n) {
  // Positions are 8.8: the high byte of xpos is the cell, the low byte the fraction. Only the low
  // byte of ypos counts, as a whole row.
  const int origx = xpos >> 8, ofr = xpos & 255, origy = ypos & 255;
  for (int c = 0; c < 128; ++c) {
    int top = leap[c], prev = 0;
    // The cast fills the even 256-byte slots; the odd ones between are left for interpolate.
    const int slot = 2 * c * 256;
    for (int j = 0; j < 96; ++j) {
      const uint8_t* e = rays + (c * 96 + j) * 3;
      const int y = 95 - j;
      int newtop, colour;
      const int row = (e[1] + origy) & 255;
      // The first 31 steps (y 95 down to 65) blend two neighbouring map columns by the camera's
      // fraction; the later ones take a single cell.
      if (y >= 65) {
        const int f = (e[2] - ofr) & 255;
        const int borrow = e[2] < ofr ? 1 : 0;
        const int x = (e[0] + origx + borrow) & 255, x1 = (x + 1) & 255;
        const int l0 = proj[y * 256 + ((hmap[row * 256 + x] - alt) & 255)];
        const int l1 = proj[y * 256 + ((hmap[row * 256 + x1] - alt) & 255)];
        newtop = (f * l0 + (255 - f) * l1) / 256;
        // Each product is cut to a whole number before the sum, unlike the height above. Colours
        // 10 and 10 with f = 25 give 0 + 8 = 8, where one division at the end would give 9.
        colour = (cmap[row * 256 + x] * f) / 256 + (cmap[row * 256 + x1] * (255 - f)) / 256;
      } else {
        const int x = (e[0] + origx) & 255;
        newtop = proj[y * 256 + ((hmap[row * 256 + x] - alt) & 255)];
        colour = cmap[row * 256 + x];
      }
      if (newtop <= top) {
        // A hidden step leaves top alone but forgets the colour, so the next visible run starts
        // flat instead of blending across the gap. A colour of 0 has the same effect, since prev
        // == 0 stands for "none".
        prev = 0;
        ++n.hidden;
        continue;
      }
      const int len = newtop - top;
      n.long_run += len > 32;
      auto put = [&](int k, int v) { page[(slot + top + k) & 0xFFFF] = uint8_t(v); };
      if (len == 1) {
        put(0, colour);
        ++n.one;
      } else if (len == 2 && prev != 0) {
        put(0, (prev + colour) / 2);
        put(1, colour);
        ++n.two_blend;
      } else if (prev == 0) {
        for (int k = 0; k < len; ++k) put(k, colour);
        len == 2 ? ++n.two_flat : ++n.flat;
      } else {
        // 8.8 ramp from the previous colour, starting half a step up (the caster's choice).
        const int inc = int(std::trunc(double((colour - prev) * 256) / (len - 1)));
        // From 10 to 20 over 5 pixels: inc = 2560 / 4 = 640 and acc starts at 2688, giving 10, 13,
        // 15, 18, 20. Runs of 1 or 2 pixels never get here, so len - 1 is at least 2 in the
        // division.
        int acc = prev * 256 + 128;
        put(0, prev);
        for (int k = 1; k < len; ++k) {
          acc += inc;
          put(k, (acc >> 8) & 255);
        }
        ++n.ramp;
      }
      top = newtop;
      prev = colour;
    }
    for (int k = 0; k < 4; ++k) page[(slot + top + k) & 0xFFFF] = 0;
    // Written after the four clearing zeros, which cover row 255 when top is 252 or more. asmsky
    // reads this byte as the row where the column's sky may start; a top of 0 or 1 wraps to 254 or
    // 255.
    page[slot + 255] = uint8_t(top - 2);
  }
  return page;
}

// Both bounds are inclusive. The default size is one 256 x 256 map or page.
Block random_block(std::mt19937& rng, int lo, int hi, size_t n = 65536) {
  std::uniform_int_distribution<int> d(lo, hi);
  Block b(n);
  for (uint8_t& v : b) v = uint8_t(d(rng));
  return b;
}

// LEAP is global and the tests here overwrite it, so it is saved before each test and put back
// after, keeping later tests independent of the order they run in.
class Caster : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 128; ++i) saved_leap[i] = vq::LEAP[i];
  }
  void TearDown() override {
    for (int i = 0; i < 128; ++i) vq::LEAP[i] = saved_leap[i];
  }
  uint8_t saved_leap[128];
};

TEST_F(Caster, AsmvoxMatchesTheRulesOnRandomScenes) {
  std::mt19937 rng(7);
  Counts total;
  for (int round = 0; round < 12; ++round) {
    // Land of at least 128 less an altitude of at most 127 stays positive, so heights wrap only in
    // the rounds that pick a larger altitude on purpose.
    Block hmap = random_block(rng, 128, 255), cmap = random_block(rng, 0, 127);
    Block page = random_block(rng, 0, 255);
    // Projections that mostly grow along the ray, with noise so that steps hide; some rounds
    // reach the top row, where the clean end runs into the next slot.
    Block proj(65536);
    // The clean end writes rows top to top + 3: from 252 it stops at row 255, from 255 it spills
    // three bytes into the next slot.
    const int highest = round % 4 == 1 ? 255 : 252;
    std::uniform_int_distribution<int> noise(0, 40);
    for (int y = 0; y < 96; ++y)
      for (int h = 0; h < 256; ++h)
        proj[y * 256 + h] = uint8_t(std::min(highest, (h * (96 - y)) / 128 + noise(rng) + y));
    std::uniform_int_distribution<int> byte(0, 255);
    for (uint32_t i = 0; i < vq::copper_size; ++i) vq::copper[i] = uint8_t(byte(rng));
    for (int i = 0; i < 128; ++i) vq::LEAP[i] = uint8_t(byte(rng) / 2);
    // Near-flat ground in some rounds gives the one- and two-pixel runs.
    if (round % 3 == 0)
      for (uint8_t& h : hmap) h = uint8_t(128 + (h & 3));
    const uint16_t xpos = uint16_t(byte(rng) << 8 | byte(rng)), ypos = uint16_t(byte(rng));
    // Some rounds take the altitude's edges: 0, and above most of the land, where heights
    // less the altitude wrap below 0.
    const uint8_t kAltitudes[] = {0, 200, 255};
    // Rounds 2, 6 and 10 take 0, 200 and 255 in turn.
    const uint8_t alt = round % 4 == 2 ? kAltitudes[round / 4] : uint8_t(byte(rng) / 2);

    Counts n;
    // The page is passed by value and must be cast before asmvox draws into it. Both then start
    // from the same random bytes, so the comparison also catches stray writes.
    const Block want =
        reference_cast(page, hmap, cmap, proj, vq::copper, vq::LEAP, xpos, ypos, alt, n);
    vq::sseg = page.data();
    vq::hseg = hmap.data();
    vq::fseg = cmap.data();
    vq::lseg = proj.data();
    vq::voxpos = xpos;
    vq::voypos = ypos;
    vq::alti = alt;
    vq::asmvox();
    ASSERT_EQ(page, want) << "round " << round;
    total.hidden += n.hidden, total.one += n.one, total.two_blend += n.two_blend;
    total.two_flat += n.two_flat, total.ramp += n.ramp, total.flat += n.flat;
    total.long_run += n.long_run;
  }
  // The inputs reached every kind of step.
  EXPECT_GT(total.hidden, 0);
  EXPECT_GT(total.one, 0);
  EXPECT_GT(total.two_blend, 0);
  EXPECT_GT(total.two_flat, 0);
  EXPECT_GT(total.ramp, 0);
  EXPECT_GT(total.flat, 0);
  EXPECT_GT(total.long_run, 0);
}

TEST_F(Caster, FractionBorrowMovesTheSampleRight) {
  // One ray straight ahead; only the cell right of the camera column is tall.
  Block hmap(65536, 128), cmap(65536, 10), proj(65536, 0), page(65536, 0);
  for (int y = 0; y < 96; ++y) proj[y * 256 + 100] = 50;  // relative height 100 reaches row 50
  for (uint32_t i = 0; i < vq::copper_size; ++i) vq::copper[i] = 0;
  for (int i = 0; i < 128; ++i) vq::LEAP[i] = 0;
  vq::copper[0] = 0, vq::copper[1] = 1, vq::copper[2] = 0x40;  // column 0, step 95: fr 0x40
  // 228 less the altitude of 128 is the 100 that projects to row 50. All other land is at relative
  // height 0, projects to 0 and stays hidden.
  hmap[1 * 256 + 6] = 228;                                     // row 1, column 6
  cmap[1 * 256 + 6] = 90;
  vq::sseg = page.data(), vq::hseg = hmap.data(), vq::fseg = cmap.data(), vq::lseg = proj.data();
  vq::alti = 128;
  // ofraction 0x80 > fr: x = 5 + 0 + 1 = 6, x1 = 7; f = 0xC0 weights column 6.
  vq::voxpos = 5 << 8 | 0x80;
  vq::voypos = 0;
  vq::asmvox();
  // The top is 9600 >> 8 = 37 and the colour 67 + 2 = 69, so rows 0 to 36 hold 69 and byte 255
  // holds 35.
  const int top = (0xC0 * 50) >> 8, colour = (90 * 0xC0 >> 8) + (10 * 0x3F >> 8);
  for (int r = 0; r < top; ++r) ASSERT_EQ(page[r], colour) << r;
  EXPECT_EQ(page[top], 0);
  EXPECT_EQ(page[255], top - 2);  // where the sky starts
}

TEST_F(Caster, InterpolateAveragesNeighboursWrapping127To0) {
  std::mt19937 rng(3);
  // Values up to 127 keep the sum of two neighbours within a byte.
  Block page = random_block(rng, 0, 127);
  const Block before = page;
  vq::sseg = page.data();
  vq::interpolate();
  for (int c = 0; c < 128; ++c) {
    const int right = (c + 1) % 128;
    for (int r = 0; r < 256; ++r) {
      ASSERT_EQ(page[2 * c * 256 + r], before[2 * c * 256 + r]);
      ASSERT_EQ(page[(2 * c + 1) * 256 + r],
                (before[2 * c * 256 + r] + before[2 * right * 256 + r]) / 2)
          << "slot " << 2 * c + 1 << " row " << r;
    }
  }
}

TEST_F(Caster, AsmskyFillsDownToTheLowerNeighbourTop) {
  std::mt19937 rng(5);
  // The base is added modulo 65536, so a start such as 0xFFFF runs on from the beginning of the
  // sky block.
  for (const uint16_t base : {0x0000, 0x3C00, 0x12F0, 0xFFFF}) {
    Block page = random_block(rng, 0, 255), sky = random_block(rng, 0, 255);
    Block want = page;
    for (int k = 0; k < 128; ++k) {
      // Read from page, not want: each fill runs through row 255 and so replaces the start row
      // stored there, which the next column still needs as its left neighbour's.
      const int s = page[2 * k * 256 + 255];
      const int left = page[2 * ((k + 127) % 128) * 256 + 255];
      const int from = std::min(s, left);
      const int at = (base + 512 * k) & 0xFFFF;
      for (int r = from; r < 256; ++r) {
        want[2 * k * 256 + r] = sky[(at + r) & 0xFFFF];
        want[(2 * k + 1) * 256 + r] = sky[(at + 256 + r) & 0xFFFF];
      }
    }
    vq::asmsky(page.data(), sky.data(), base);
    ASSERT_EQ(page, want) << "base " << base;
  }
}

class Precalc : public vqtest::MachineTest {};

TEST_F(Precalc, TracesTheLowerHalfOfThePageCircleAndLoadsBothTables) {
  std::vector<uint8_t> lookup(65536);
  vq::precalc(lookup.data(), vq::copper_32);
  const int head[] = {128, 105, 96, 89, 83, 78};
  for (int o = 0; o < 6; ++o) {
    EXPECT_EQ(vq::LEAP[o], head[o]) << o;
    EXPECT_EQ(vq::LEAP[127 - o], head[o]) << o;
  }
  for (int o = 0; o < 64; ++o) EXPECT_EQ(vq::LEAP[o], vq::LEAP[127 - o]);
  EXPECT_GT(vq::LEAP[56], 0);
  // Columns 57 to 70 mirror onto themselves under o and 127 - o.
  for (int o = 57; o < 71; ++o) EXPECT_EQ(vq::LEAP[o], 0) << o;

  const std::string file = vqtest::read_file(vqtest::data_dir() + "/VELQUARY.021");
  ASSERT_EQ(file.size(), 61440u);
  // 128 columns x 96 steps x 3 bytes make the 36864 bytes of rays; the remaining 24576 are the
  // projection, 96 rows of 256 heights.
  EXPECT_EQ(0, std::memcmp(vq::copper, file.data(), 36864));
  EXPECT_EQ(0, std::memcmp(lookup.data(), file.data() + 36864, 24576));
}

}  // namespace
