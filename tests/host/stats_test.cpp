// --stats: pictures more than a frame late on the host's clock are counted, and the line a
// run ends with says the machine thread's share and the song reached.
#include "host/stats.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/fixture.h"

namespace {

TEST(Stats, CountsPicturesMoreThanAFrameLate) {
  struct Case {
    uint64_t due, host;
    bool late;
  };
  constexpr uint64_t kFrame = 14268000;  // ns, mode 13h
  const Case cases[] = {
      {1000, 900, false},               // the host behind the machine: not late at all
      {1000, 1000 + kFrame, false},     // exactly one frame late is still in time
      {1000, 1000 + kFrame + 1, true},  // past it
      {50000000, 50000000 + 3 * kFrame, true},
  };
  host::Stats s;
  int want = 0;
  for (const Case& c : cases) {
    s.picture(c.due, c.host, kFrame);
    want += c.late;
  }
  s.picture();  // the virtual clock: counted, never late
  EXPECT_EQ(s.pictures(), 5u);
  EXPECT_EQ(s.late_pictures(), uint64_t(want));
  EXPECT_NE(s.line(-1).find("2 more than a frame late (the latest 42.80 ms)"), std::string::npos)
      << s.line(-1);
}

TEST(Stats, HeadlessRunEndsWithTheLine) {
  const auto r = vqtest::run_cli({"--headless", "--quit-after", "2", "--stats"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // One line: the machine thread, the pictures, the song and its pace; nothing of lateness on
  // the virtual clock.
  EXPECT_EQ(r.err.rfind("velvetquarry: stats: machine thread ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(" pictures; 2.0 s of song, "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("late"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
