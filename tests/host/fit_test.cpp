// The picture's place in the window.
#include "host/fit.h"

#include <gtest/gtest.h>

namespace {

TEST(Fit, FillsTheWindowAt4To3WithWholeColumnMultiples) {
  struct Case {
    int win_w, win_h, width;
    host::Rect want;
  };
  const Case cases[] = {
      {960, 720, 320, {0, 0, 960, 720}},        // the default window: 3x
      {640, 480, 320, {0, 0, 640, 480}},        // 2x
      {1920, 1080, 320, {320, 60, 1280, 960}},  // full HD: 4x, centred
      {1280, 1024, 320, {0, 32, 1280, 960}},    // taller than 4:3: letterboxed
      {1000, 750, 320, {20, 15, 960, 720}},     // between multiples: the whole one below
      {300, 225, 320, {0, 0, 300, 225}},        // smaller than the picture: the whole window
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::fit_picture(c.win_w, c.win_h, c.width), c.want) << c.win_w << "x" << c.win_h;
}

}  // namespace
