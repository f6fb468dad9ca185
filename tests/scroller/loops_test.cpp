// The scroller's inner rules against slow references: the flame step, the fuel, the stripe
// compiler, the font's tile rule and where the fire's cells land on the screen.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "machine/driverstate.h"
#include "scenes/scroller/flame.h"
#include "scenes/scroller/layout.h"
#include "scenes/scroller/scrdraw.h"
#include "scenes/scroller/stripe.h"
#include "support/fixture.h"
#include "video/xgraf.h"

namespace {

using namespace vq::scroller;

TEST(Flame, UpdateMatchesTheRuleOnRandomCells) {
  std::mt19937 rng(8);
  for (int round = 0; round < 40; ++round) {
    // Mostly fire-sized values; some rounds reach 255, so sums wrap and results pass 64.
    const int top = round % 4 == 3 ? 256 : 65;
    std::vector<uint8_t> f(65536);
    for (int i = 0; i < 4160; ++i) f[size_t(i)] = uint8_t(rng() % top);
    if (round % 5 == 0)
      for (int i = 1000; i < 1100; ++i) f[size_t(i)] = 0;  // a dead patch: sums of zero
    const std::vector<uint8_t> before = f;
    const uint8_t dec_it = uint8_t(round & 1);
    updateflame(f.data(), dec_it);
    for (int i = 0; i < 4080; ++i) {
      const int s = (before[size_t(i + 39)] + before[size_t(i + 40)] + before[size_t(i + 41)] +
                     before[size_t(i + 80)]) %
                    256;
      const int d = (i % 4 == 0 || i % 4 == 3) ? dec_it : 1 - dec_it;
      int want = s == 0 ? 0 : (s - d) / 4;
      if (want > 64) want = 63;
      ASSERT_EQ(f[size_t(i)], want) << "cell " << i << " round " << round;
    }
    for (int i = 4080; i < 65536; ++i) ASSERT_EQ(f[size_t(i)], before[size_t(i)]) << i;
  }
}

TEST(Flame, FuelFillsRow101InPairsOrStops) {
  uint8_t randtab[256];
  for (int i = 0; i < 256; ++i) randtab[i] = uint8_t(i % 2 ? 64 : 48) + (i == 5 ? 1 : 0);
  for (const uint8_t frame_byte : {uint8_t(0), uint8_t(17), uint8_t(250)}) {
    for (const bool fuel : {true, false}) {
      std::vector<uint8_t> f(65536, 99);
      seedflame(f.data(), randtab, frame_byte, fuel);
      for (int i = 0; i < 65536; ++i) {
        if (i < 4040 || i > 4081) {
          ASSERT_EQ(f[size_t(i)], 99) << i;
          continue;
        }
        const int x = (i - 4040) / 2;
        ASSERT_EQ(f[size_t(i)], fuel ? randtab[(x + frame_byte) % 256] : 0)
            << "cell " << i << " frame byte " << int(frame_byte);
      }
    }
  }
}

struct Entry {
  int screen, flame, rows, orv;
};

std::vector<Entry> decode(const uint8_t* rec) {
  std::vector<Entry> r;
  for (int i = 0; i < rec[0]; ++i) {
    const uint8_t* p = rec + 1 + 6 * i;
    r.push_back({p[0] | p[1] << 8, p[2] | p[3] << 8, p[4], p[5]});
  }
  return r;
}

// Runs as (first cell, cells, OR value); steps follow from them as the drawing needs.
struct Want {
  int cell, len, orv;
};

std::vector<Entry> expected(const std::vector<Want>& w) {
  std::vector<Entry> r;
  int e = 0, g = 0;
  for (const Want& x : w) {
    const int s = 48 * 88 + 16 * 88 * x.cell - 40 * 88, fl = 2 * 40 * (8 * x.cell + 4);
    r.push_back({s - e, fl - g, 8 * x.len, x.orv});
    e = s + 16 * 88 * x.len;
    g = fl + 2 * 40 * 8 * x.len;
  }
  return r;
}

TEST(Stripe, CompilesRunsForTheCellsThatBurnAtEachSpeed) {
  struct Case {
    const char* stripe;  // 12 cells
    int relspeed;
    std::vector<Want> runs;
  };
  const Case cases[] = {
      {"    .  12345", 89, {}},
      {"............", 89, {}},
      {"............", 90, {{0, 12, 0x40}}},
      {"            ", 150, {}},
      {"            ", 151, {{0, 12, 0}}},
      {"123456789ABC", 400, {}},
      // A one-cell run for cell 4; cell 5 ended it and is not looked at; cell 6 starts one.
      {"1234.  56789", 400, {{4, 1, 0x40}, {6, 1, 0}}},
      {"1234.  56789", 150, {{4, 1, 0x40}}},
      {"  1..2  3.. ", 400, {{0, 2, 0}, {3, 2, 0x40}, {6, 2, 0}, {9, 2, 0x40}}},
      {"  1..2  3.. ", 120, {{3, 2, 0x40}, {9, 2, 0x40}}},
      {"1          .", 151, {{1, 10, 0}}},  // the '.' ended the run
      {"12345678 ..9", 400, {{8, 1, 0}, {10, 1, 0x40}}},
      {"          ..", 400, {{0, 10, 0}, {11, 1, 0x40}}},
      // Five runs fit a record.
      {" 1.2 3.4 567", 400, {{0, 1, 0}, {2, 1, 0x40}, {4, 1, 0}, {6, 1, 0x40}, {8, 1, 0}}},
  };
  for (const Case& c : cases) {
    vq::relspeed = int16_t(c.relspeed);
    uint8_t rec[35];
    for (uint8_t& b : rec) b = 0xEE;
    compilemask(reinterpret_cast<const uint8_t*>(c.stripe), rec);
    const std::vector<Entry> got = decode(rec), want = expected(c.runs);
    ASSERT_EQ(got.size(), want.size()) << "'" << c.stripe << "' at " << c.relspeed;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].screen, want[i].screen) << c.stripe << " run " << i;
      EXPECT_EQ(got[i].flame, want[i].flame) << c.stripe << " run " << i;
      EXPECT_EQ(got[i].rows, want[i].rows) << c.stripe << " run " << i;
      EXPECT_EQ(got[i].orv, want[i].orv) << c.stripe << " run " << i;
    }
    for (size_t i = 1 + 6 * got.size(); i < 35; ++i) ASSERT_EQ(rec[i], 0xEE) << c.stripe;
  }
}

TEST(Stripe, ASixthRunIsLeftOutAndNothingPastTheRecordIsWritten) {
  vq::relspeed = 400;
  uint8_t rec[40];
  for (uint8_t& b : rec) b = 0xEE;
  // Six runs: ' ', '.', ' ', '.', ' ', '.'.
  compilemask(reinterpret_cast<const uint8_t*>(" 1.2 3.4 5.6"), rec);
  EXPECT_EQ(rec[0], 5);
  EXPECT_EQ(rec[30], 0);  // the fifth run's OR value: a ' ' run, the record's last byte
  for (int i = 31; i < 40; ++i) EXPECT_EQ(rec[i], 0xEE) << i;
  const std::vector<Entry> got = decode(rec);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[4].orv, 0);
  EXPECT_EQ(got[4].rows, 8);
}

TEST(Stripe, FontCellsSelectTiles) {
  const std::string chars = "123456789ABC. ";
  for (size_t i = 0; i < chars.size(); ++i) {
    EXPECT_EQ(tileof(uint8_t(chars[i])), i) << chars[i];
    EXPECT_EQ(striptype(uint8_t(chars[i])), chars[i] == '.' ? 0x40 : chars[i] == ' ' ? 0 : 0xFF);
  }
  // Other characters keep to the subtraction: still a number below 256.
  EXPECT_EQ(tileof('0'), uint8_t(0xFF - 7));
  EXPECT_EQ(tileof('Z'), 0x5A - 0x31 - 7);
}

// The fire as drawn through the records: byte column 2 + j shows record j's runs, its two
// plane pairs two neighbouring flame columns, the four copies of the 40 columns alternately
// mirrored, each flame row on two screen lines. Nothing else on the page is written.
class FireCopies : public vqtest::ProgramTest {
 protected:
  FireCopies() { vq::modex(0); }
};

TEST_F(FireCopies, EachCellAppearsWhereTheRecordsAndTheMirroringPutIt) {
  std::vector<uint8_t> flamme(65536, 0);
  // A cell's value tells its column, and its row modulo 6; never 0xFF, the page's marker.
  for (int i = 0; i < kFlameCells; ++i) flamme[size_t(i)] = uint8_t(i % 40 + 40 * (i / 40 % 6));
  struct Run {
    int cell, len;
  };
  std::vector<std::vector<Run>> runs(kDrawn);
  for (int j = 0; j < kDrawn; ++j) {
    const Run a{j % 3, 1 + j % 4}, b{a.cell + a.len + 1, 2};
    runs[size_t(j)] = {a};
    if (j % 5) runs[size_t(j)].push_back(b);
    uint8_t* rec = &flamme[size_t(kRecordsAt + kRecordLen * j)];
    rec[0] = uint8_t(runs[size_t(j)].size());
    int e = 0, g = 0;
    for (size_t r = 0; r < runs[size_t(j)].size(); ++r) {
      const Run& x = runs[size_t(j)][r];
      const int screen = x.cell * 1408 + 704, flame = x.cell * 640 + 320;
      uint8_t* run = rec + 1 + 6 * r;
      run[0] = uint8_t(screen - e), run[1] = uint8_t((screen - e) >> 8);
      run[2] = uint8_t(flame - g), run[3] = uint8_t((flame - g) >> 8);
      run[4] = uint8_t(8 * x.len), run[5] = 0;
      e = screen + x.len * 1408;
      g = flame + x.len * 640;
    }
  }
  for (int q = 0; q < 4; ++q)
    for (int off = 0; off < 65536; ++off) m.vga().set_plane_byte(q, uint16_t(off), 0xFF);
  const uint16_t base = kPage + 22;
  drawflame(flamme.data(), base);

  int shown = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 4 * kLine; ++x) {
      int want = 0xFF;
      const int j = x / 4 - 2;
      if (j >= 0 && j < kDrawn) {
        const int b = j / 20, c = j % 20, p = (x % 4) / 2;
        const int column = b % 2 == 0 ? p + 2 * c : 39 - p - 2 * c;
        for (const Run& r : runs[size_t(j)])
          if (y >= 48 + 16 * r.cell && y < 48 + 16 * (r.cell + r.len))
            want = flamme[size_t((8 * r.cell + 4 + (y - 48 - 16 * r.cell) / 2) * 40 + column)];
      }
      shown += want != 0xFF;
      ASSERT_EQ(m.vga().plane_byte(x % 4, uint16_t(base + y * kLine + x / 4)), want)
          << "pixel " << x << "," << y << " of the page";
    }
  EXPECT_GT(shown, 4 * 80 * 16 * 3);
  int written = 0;
  for (int q = 0; q < 4; ++q)
    for (int off = 0; off < 65536; ++off) written += m.vga().plane_byte(q, uint16_t(off)) != 0xFF;
  EXPECT_EQ(written, shown);
}

}  // namespace
