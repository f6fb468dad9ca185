// The generated data of the picture scenes, and the start-up check for bad copies of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "machine/datafile.h"
#include "picture/picture_support.h"

namespace {

using vqtest::picture::data;
using vqtest::picture::DataCopy;
using vqtest::picture::read_bytes;

// Checks the generated picture files byte by byte, then shows that the program refuses damaged
// copies at start-up. The first five tests load their files through data() and compare sizes with
// the vq::datafile records; steepest() supplies the gradient measure for both height pictures. The
// last test makes its own copy of the data folder for each case, damages one file, runs the
// program headless and judges it by exit status, error text and trace. No test depends on another
// having run.
TEST(PictureData, MorphPointsAreDensePicturesPairedByPosition) {
  const auto f = data("VELQUARY.017");
  ASSERT_GE(f.size(), vq::datafile::morphpoints.size);
  // The header is three bytes: the number of transitions, then the point count with its low byte
  // first, so D0h 07h means 2000 points.
  const uint32_t ant = f[0], pix = uint32_t(f[1] | f[2] << 8);
  ASSERT_EQ(ant, 8u);
  ASSERT_GE(pix, 2000u);
  ASSERT_LE(pix, 16384u);
  // Eight transitions join nine pictures, hence ant + 1: with 2000 points the file has 3 + 9 *
  // 6000 = 54003 bytes. An ASSERT, because at() below indexes without a bounds check.
  ASSERT_EQ(f.size(), 3 + (ant + 1) * 3 * pix);
  // Component c of point i in picture k: 0 is x, 1 is y, 2 is the colour.
  auto at = [&](uint32_t k, uint32_t i, int c) { return f[3 + (k * pix + i) * 3 + c]; };
  for (uint32_t k = 0; k <= ant; ++k) {
    std::set<int> pixels;
    for (uint32_t i = 0; i < pix; ++i) {
      // Only y can leave the screen: x is a single byte and the window is 256 pixels wide.
      ASSERT_LT(at(k, i, 1), 200) << "picture " << k << " point " << i << " is off screen";
      ASSERT_GE(at(k, i, 2), 1) << "picture " << k << " point " << i << " is black";
      pixels.insert(at(k, i, 1) * 256 + at(k, i, 0));
    }
    // The set keeps one entry per pixel, so its size counts distinct positions. A tenth may
    // coincide: 2000 points need at least 1800 pixels.
    EXPECT_GE(pixels.size(), pix * 9 / 10) << "picture " << k << " has points on top of each other";
  }
  // Pairing by position: the trips are far shorter than with partners drawn at random.
  for (uint32_t k = 1; k <= ant; ++k) {
    double paired = 0, shuffled = 0;
    for (uint32_t i = 0; i < pix; ++i) {
      // A fixed scramble instead of a random one, so the result repeats. As long as pix is not a
      // multiple of the prime 7919, each index comes up exactly once and both sums cover the same
      // end points.
      const uint32_t j = (i * 7919 + 13) % pix;
      paired += std::hypot(at(k, i, 0) - at(k - 1, i, 0), at(k, i, 1) - at(k - 1, i, 1));
      shuffled += std::hypot(at(k, j, 0) - at(k - 1, i, 0), at(k, j, 1) - at(k - 1, i, 1));
    }
    EXPECT_LT(paired, 0.5 * shuffled) << "transition " << k;
  }
}

// Mode 13h on a 4:3 screen shows a pixel 1.2 times as tall as it is wide: the globe (the
// third picture) is drawn for that, so that it looks round, not an upright egg.
TEST(PictureData, MorphGlobeLooksRoundOnTheScreen) {
  const auto f = data("VELQUARY.017");
  const uint32_t pix = uint32_t(f[1] | f[2] << 8);
  // The limits start inside out, so the first point already sets all four.
  int x0 = 255, x1 = 0, y0 = 199, y1 = 0;
  for (uint32_t i = 0; i < pix; ++i) {
    const uint8_t x = f[3 + (2 * pix + i) * 3], y = f[3 + (2 * pix + i) * 3 + 1];
    x0 = std::min<int>(x0, x), x1 = std::max<int>(x1, x);
    y0 = std::min<int>(y0, y), y1 = std::max<int>(y1, y);
  }
  // Both edges belong to the globe, hence the + 1. A globe 120 pixels wide and 100 high gives 120
  // / (100 * 1.2) = 1.
  const double shown_ratio = double(x1 - x0 + 1) / ((y1 - y0 + 1) * 1.2);
  EXPECT_NEAR(shown_ratio, 1.0, 0.04) << x1 - x0 + 1 << " x " << y1 - y0 + 1 << " pixels";
}

TEST(PictureData, MorphPaletteIsOneSmoothRampOnBlack) {
  const auto p = data("VELQUARY.018");
  ASSERT_EQ(p.size(), vq::datafile::morphpal.size);
  EXPECT_EQ(p[0] + p[1] + p[2], 0);
  for (int i = 1; i < 256; ++i) {
    EXPECT_GE(std::max({p[3 * i], p[3 * i + 1], p[3 * i + 2]}), 30) << "entry " << i << " is dim";
    for (int c = 0; c < 3; ++c) {
      // The VGA palette registers take six bits per channel, so 63 is full brightness.
      EXPECT_LE(p[3 * i + c], 63);
      // Entry 1 is left out: it follows black and must itself reach 30, a jump the limit of 3
      // would forbid.
      if (i > 1) {
        EXPECT_LE(std::abs(p[3 * i + c] - p[3 * i - 3 + c]), 3) << "step at " << i;
      }
    }
  }
}

// The largest height difference between neighbours inside the picture.
int steepest(const std::vector<uint8_t>& h) {
  int m = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 256; ++x) {
      // The last column has no right neighbour and the last row none below. Steps that wrap round
      // to the opposite edge are not counted here; the seam test compares those with this result.
      if (x < 255) m = std::max(m, std::abs(h[y * 256 + x + 1] - h[y * 256 + x]));
      if (y < 199) m = std::max(m, std::abs(h[(y + 1) * 256 + x] - h[y * 256 + x]));
    }
  return m;
}

TEST(PictureData, HeightPicturesHaveNoSeams) {
  const auto tiled = data("VELQUARY.015"), mirrored = data("VELQUARY.016");
  ASSERT_EQ(tiled.size(), vq::datafile::plasma1.size);
  ASSERT_EQ(mirrored.size(), vq::datafile::plasma2.size);
  // The steepest step inside the picture is the yardstick: a wrap from one edge to the other may
  // be no steeper, or tiling would show it.
  const int inner = steepest(tiled);
  EXPECT_LE(inner, 40) << "soft gradients, not noise";
  for (int y = 0; y < 200; ++y)
    ASSERT_LE(std::abs(tiled[y * 256 + 255] - tiled[y * 256]), inner) << "seam at row " << y;
  for (int x = 0; x < 256; ++x)
    ASSERT_LE(std::abs(tiled[199 * 256 + x] - tiled[x]), inner) << "seam at column " << x;
  // Mirrored at its last column and row: flat across them, or the map shows a crease.
  EXPECT_LE(steepest(mirrored), 40);
  // Only the last two columns and rows count: a slope that climbs to the mirror line comes back
  // down behind it, so a steep one would form a ridge.
  int crease = 0;
  for (int y = 0; y < 200; ++y)
    crease = std::max(crease, std::abs(mirrored[y * 256 + 255] - mirrored[y * 256 + 254]));
  for (int x = 0; x < 256; ++x)
    crease = std::max(crease, std::abs(mirrored[199 * 256 + x] - mirrored[198 * 256 + x]));
  EXPECT_LE(crease, 6);
}

TEST(PictureData, ReliefGradientsBrightenWithTheShade) {
  const auto p = data("VELQUARY.019");
  ASSERT_EQ(p.size(), vq::datafile::dunepal.size);
  std::set<std::vector<uint8_t>> middles;
  for (int g = 1; g <= 3; ++g) {
    // Gradient g fills entries 64g to 64g + 63. Starting at shade 1 keeps the comparison with the
    // entry before inside one gradient; equal brightness passes.
    for (int s = 1; s < 64; ++s) {
      const int e = 64 * g + s;
      EXPECT_GE(p[3 * e] + p[3 * e + 1] + p[3 * e + 2], p[3 * e - 3] + p[3 * e - 2] + p[3 * e - 1])
          << "gradient " << g << " darkens at shade " << s;
    }
    // Shade 40 stands for each gradient: entries 104, 168 and 232. The set ends with three members
    // only if all three colours differ.
    const int mid = 64 * g + 40;
    middles.insert({p[3 * mid], p[3 * mid + 1], p[3 * mid + 2]});
  }
  EXPECT_EQ(middles.size(), 3u) << "each phase its own colour";
}

// One damaged file: change turns the good bytes into the bad ones, and message is a piece of text
// the error output must contain.
struct BadCopy {
  const char* what;
  const char* file;
  std::function<std::vector<uint8_t>(std::vector<uint8_t>)> change;  // empty result: remove
  const char* message;
};

TEST(PictureData, StartUpCheckRefusesBadCopiesBeforeTheScreenChanges) {
  // Rewrites only the count in the header and leaves the length alone. 16385 becomes the bytes 1
  // and 64, one more than the 16384 points allowed above.
  auto with_count = [](uint16_t pix) {
    return [pix](std::vector<uint8_t> f) {
      f[1] = uint8_t(pix);
      f[2] = uint8_t(pix >> 8);
      return f;
    };
  };
  const BadCopy cases[] = {
      {"missing points", "VELQUARY.017", [](auto) { return std::vector<uint8_t>{}; }, "missing"},
      {"missing palette", "VELQUARY.018", [](auto) { return std::vector<uint8_t>{}; }, "missing"},
      {"short height picture", "VELQUARY.015",
       [](auto f) {
         f.pop_back();
         return f;
       },
       "too short"},
      {"short mirrored picture", "VELQUARY.016",
       [](auto f) {
         f.resize(100);
         return f;
       },
       "too short"},
      {"short gradients", "VELQUARY.019",
       [](auto f) {
         f.resize(767);
         return f;
       },
       "too short"},
      {"no points", "VELQUARY.017", with_count(0), "point count 0"},
      {"too many points", "VELQUARY.017", with_count(16385), "point count 16385"},
      {"cut points", "VELQUARY.017",
       [](auto f) {
         f.pop_back();
         return f;
       },
       "need"},
      {"header only", "VELQUARY.017",
       [](auto f) {
         f.resize(2);
         return f;
       },
       "too short"},
  };
  for (const BadCopy& c : cases) {
    // A fresh copy for each case, so that only one file is bad at a time.
    DataCopy dir;
    const auto changed = c.change(read_bytes(dir.file(c.file)));
    if (changed.empty())
      std::remove(dir.file(c.file).c_str());
    else
      dir.put(c.file, changed);
    const auto r =
        vqtest::run_cli({"--headless", "--data", dir.path(), "--trace", dir.file("trace.jsonl")});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.err.find(c.file), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    // A change of video mode would put a "mode" entry in the trace, so its absence shows that the
    // check came first.
    EXPECT_EQ(vqtest::read_file(dir.file("trace.jsonl")).find("\"mode\""), std::string::npos)
        << c.what << ": the screen changed";
  }
}

}  // namespace
