// The recording's progress bar: redrawn in place, ended on a line of its own (full, or where an
// interrupted run stopped), and out of the way of the program's text.
#include "host/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string run(void (*script)(host::Progress&), double from, double to) {
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  {
    host::Progress p(from, to, f);
    script(p);
  }
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

const std::string kFull = "recording [" + std::string(40, '#') + "]";

TEST(Progress, EndsOnItsOwnLineFullOrWhereTheRunWasInterrupted) {
  // Ended by itself short of the bar's end: the last line is a full bar, then the line ends.
  std::string s = run(
      [](host::Progress& p) {
        for (double t = 10; t < 15; t += 0.1) p.update(t);
        p.end(15);
      },
      10, 20);
  EXPECT_EQ(s.back(), '\n');
  EXPECT_EQ(s.substr(s.rfind('\r') + 1), kFull + "   15.0 s\n");
  EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 1);
  // Redrawn every half second, not every picture.
  EXPECT_LE(std::count(s.begin(), s.end(), '\r'), 12);

  // Interrupted half way: the bar ends there.
  s = run(
      [](host::Progress& p) {
        for (double t = 10; t < 15; t += 0.1) p.update(t);
        p.end(15, true);
      },
      10, 20);
  EXPECT_EQ(s.substr(s.rfind('\r') + 1),
            "recording [" + std::string(20, '#') + std::string(20, '.') + "]   15.0 s\n");
  EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 1);

  // Text at the very end (the farewell): the full bar ends its line before it, and is not
  // drawn again after it.
  s = run(
      [](host::Progress& p) {
        for (double t = 0; t <= 20; t += 0.25) p.update(t);
        p.break_line(20);
        p.update(20);
        p.end(20);
      },
      0, 20);
  EXPECT_EQ(s.substr(s.rfind('\r') + 1), kFull + "   20.0 s\n");
  EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 1);

  // Text in the middle: the bar goes on on a new line.
  s = run(
      [](host::Progress& p) {
        p.update(0);
        p.break_line(5);
        p.update(6);
        p.end(20);
      },
      0, 20);
  EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 2);
  EXPECT_NE(s.find("[##########" + std::string(30, '.') + "]    5.0 s\n"), std::string::npos) << s;
  EXPECT_EQ(s.substr(s.rfind('\r') + 1), kFull + "   20.0 s\n");
}

}  // namespace
