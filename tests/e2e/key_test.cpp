// Scripted keys: pressed and released on the song clock, the same way every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/keymap.h"
#include "host/options.h"
#include "machine/keyscan.h"
#include "support/fixture.h"

namespace {

using vqtest::run_cli;

class SongKeys : public vqtest::ProgramTest {
 protected:
  // Song time at which the held flag of `code` next becomes `held` (read without a check
  // point, which could move the clock on).
  int64_t until(uint8_t code, uint8_t held) {
    while (vq::pressed[code] != held) pc::idle();
    return *m.song_units();
  }
};

TEST_F(SongKeys, BytesComeAtTheTickThatReachesTheirSongTime) {
  struct Case {
    int64_t make, brk;
    std::vector<uint8_t> down, up;
    uint8_t code;
  };
  const Case cases[] = {
      {1000, 1100, {0xE0, 0x4D}, {0xE0, 0xCD}, 0x4D},  // right arrow, behind the prefix
      {1500, 1500, {0x3B}, {0xBB}, 0x3B},              // F1 pressed and released at one tick
      {2000, 2600, {0x1E}, {0x9E}, 0x1E},
  };
  for (const Case& c : cases) {
    for (uint8_t b : c.down) m.schedule_song_key(c.make, b);
    for (uint8_t b : c.up) m.schedule_song_key(c.brk, b);
  }
  for (const Case& c : cases) {
    if (c.make == c.brk) {
      // Both arrive a millisecond apart: the flag is set and cleared before the next tick.
      while (*m.song_units() < c.make) pc::idle();
      EXPECT_LT(*m.song_units(), c.make + 9);
      const uint64_t t = m.now_ns();
      while (m.now_ns() < t + 4000000) pc::idle();
      EXPECT_EQ(vq::pressed[c.code], 0);
      continue;
    }
    const int64_t down = until(c.code, 1);
    EXPECT_GE(down, c.make);
    EXPECT_LT(down, c.make + 9);  // one tick is 8.36 units
    const int64_t up = until(c.code, 0);
    EXPECT_GE(up, c.brk);
    EXPECT_LT(up, c.brk + 9);
  }
  EXPECT_EQ(vq::pressed[0x60], 0);  // the prefix came and went
}

TEST(KeyOption, NamesAndTimes) {
  struct Case {
    const char* arg;
    bool ok;
    double at, hold;
    std::vector<uint8_t> make;
  };
  const Case cases[] = {
      {"220:F1", true, 220, 0.1, {0x3B}},
      {"220:f10", true, 220, 0.1, {0x44}},
      {"12.5:Right:3", true, 12.5, 3, {0xE0, 0x4D}},
      {"0:left:0", true, 0, 0, {0xE0, 0x4B}},
      {"1:Up", true, 1, 0.1, {0xE0, 0x48}},
      {"1:DOWN", true, 1, 0.1, {0xE0, 0x50}},
      {"1:Esc", true, 1, 0.1, {0x01}},
      {"1:Space", true, 1, 0.1, {0x39}},
      {"1:Enter", true, 1, 0.1, {0x1C}},
      {"1:q", true, 1, 0.1, {0x10}},
      {"1:0", true, 1, 0.1, {0x0B}},
      {"1:7", true, 1, 0.1, {0x08}},
      {"1:F11", false, 0, 0, {}},
      {"1:F0", false, 0, 0, {}},
      {"1:F01", false, 0, 0, {}},
      {"1:Tab", false, 0, 0, {}},
      {"1:", false, 0, 0, {}},
      {"F1", false, 0, 0, {}},
      {"-1:F1", false, 0, 0, {}},
      {"x:F1", false, 0, 0, {}},
      {"1:F1:", false, 0, 0, {}},
      {"1:F1:-2", false, 0, 0, {}},
      {"1:F1:0.1:2", false, 0, 0, {}},
  };
  for (const Case& c : cases) {
    host::Options o;
    const auto err = host::parse_options({"--key", c.arg}, o);
    EXPECT_EQ(!err, c.ok) << c.arg;
    if (!c.ok) {
      if (err) {
        EXPECT_EQ(err->rfind("--key", 0), 0u) << *err;
      }
      continue;
    }
    ASSERT_EQ(o.keys.size(), 1u) << c.arg;
    EXPECT_EQ(o.keys[0].song_seconds, c.at) << c.arg;
    EXPECT_EQ(o.keys[0].hold, c.hold) << c.arg;
    EXPECT_EQ(host::set1_bytes(o.keys[0].scancode, true), c.make) << c.arg;
  }
}

TEST(KeyOption, BadKeyIsAHostErrorNamingTheOption) {
  for (const char* arg : {"30:Banana", "soon:F1"}) {
    const auto r = run_cli({"--headless", "--key", arg});
    EXPECT_EQ(r.status, 2) << arg;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("--key"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Up speeds the eye's turn up for good: the scripted press shows in the picture, identically
// every run.
TEST(KeyOption, HeldKeySteersTheSceneTheSameWayEveryRun) {
  vqtest::TempDir tmp;
  std::string shots[3];
  for (int i = 0; i < 3; ++i) {
    const std::string path = tmp.file(std::string(1, char('a' + i)) + ".png");
    std::vector<std::string> args{"--headless", "--shot", "31:" + path, "--quit-after", "31.1"};
    if (i < 2) args.insert(args.end(), {"--key", "28:Up:1"});
    const auto r = run_cli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    shots[i] = vqtest::read_file(path);
  }
  ASSERT_FALSE(shots[0].empty());
  EXPECT_TRUE(shots[0] == shots[1]);
  EXPECT_FALSE(shots[0] == shots[2]);
}

}  // namespace
