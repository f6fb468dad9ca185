// The picture's place in the window.
#include "host/fit.h"

#include <gtest/gtest.h>

namespace {

TEST(Fit, FillsTheWindowAt4To3WithWholeColumnMultiplesThatKeepMostOfIt) {
  struct Case {
    int win_w, win_h, width;
    host::Rect want;
  };
  const Case cases[] = {
      {960, 720, 320, {0, 0, 960, 720}},         // the default window: 3x
      {640, 480, 320, {0, 0, 640, 480}},         // 2x
      {1920, 1080, 320, {320, 60, 1280, 960}},   // full HD: 4x, centred
      {1280, 1024, 320, {0, 32, 1280, 960}},     // taller than 4:3: letterboxed
      {1000, 750, 320, {20, 15, 960, 720}},      // between multiples: the whole one below
      {300, 225, 320, {0, 0, 300, 225}},         // smaller than the picture: the whole window
      {960, 720, 640, {0, 0, 960, 720}},         // the text screen: 1x would be two thirds
      {1280, 960, 640, {0, 0, 1280, 960}},       // 2x
      {1920, 1080, 640, {320, 60, 1280, 960}},   // 2x keeps 89% of 1440: kept
      {1706, 1280, 640, {213, 160, 1280, 960}},  // 2x keeps three quarters of 1706: kept
      {1708, 1281, 640, {0, 0, 1708, 1281}},     // of 1708 not: the 4:3 whole
      {600, 450, 320, {0, 0, 600, 450}},         // 1x would be 53%: the 4:3 whole
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::fit_picture(c.win_w, c.win_h, c.width), c.want) << c.win_w << "x" << c.win_h;
}

}  // namespace
