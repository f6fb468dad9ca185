// The recorder's colour conversion: each video pixel from the picture pixel nearest to it,
// each chroma sample the mean of the four it covers, against a plain per-pixel version.
#include "host/yuv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

pc::Picture random_picture(int width, int rows, uint32_t seed) {
  std::mt19937 rng(seed);
  pc::Picture p;
  p.width = width;
  p.rows = rows;
  p.pixels.resize(size_t(width) * rows);
  for (uint8_t& px : p.pixels) px = uint8_t(rng() % 6);  // few colours: many edges between them
  for (uint8_t& c : p.rgb8) c = uint8_t(rng());
  return p;
}

// BT.601, limited range, in floating point.
void yuv_of(const pc::Picture& p, int idx, double& y, double& u, double& v) {
  const double r = p.rgb8[size_t(idx) * 3] / 255.0, g = p.rgb8[size_t(idx) * 3 + 1] / 255.0,
               b = p.rgb8[size_t(idx) * 3 + 2] / 255.0;
  y = 16 + 219 * (0.299 * r + 0.587 * g + 0.114 * b);
  u = 128 + 224 * (-0.168736 * r - 0.331264 * g + 0.5 * b);
  v = 128 + 224 * (0.5 * r - 0.418688 * g - 0.081312 * b);
}

TEST(Yuv, NearestPixelAndMeanChromaAtEveryScale) {
  struct Case {
    int width, rows, out_w, out_h;
  };
  const Case cases[] = {
      {320, 240, 640, 480},    // unchained at twice: blocks line up with pixels
      {320, 200, 640, 480},    // mode 13h: rows of 2 or 3 lines, chroma rows straddling two
      {320, 120, 960, 720},    // rows four scan lines tall, three times
      {256, 240, 320, 240},    // a narrower picture stretched to the width
      {320, 200, 1920, 1440},  // mode 13h at six times: rows of 7 or 8 lines, every one checked
  };
  uint32_t seed = 1;
  for (const Case& c : cases) {
    const pc::Picture p = random_picture(c.width, c.rows, seed++);
    std::vector<uint8_t> out;
    host::picture_to_yuv420(p, c.out_w, c.out_h, out);
    ASSERT_EQ(out.size(), size_t(c.out_w) * c.out_h * 3 / 2);
    auto src = [&](int x, int y) {
      return p.pixels[size_t(y * c.rows / c.out_h) * c.width + size_t(x * c.width / c.out_w)];
    };
    int bad = 0;
    for (int y = 0; y < c.out_h; ++y)
      for (int x = 0; x < c.out_w; ++x) {
        double yy, u, v;
        yuv_of(p, src(x, y), yy, u, v);
        bad += out[size_t(y) * c.out_w + x] != uint8_t(std::lround(yy));
      }
    const size_t luma = size_t(c.out_w) * c.out_h;
    for (int cy = 0; cy < c.out_h / 2; ++cy)
      for (int cx = 0; cx < c.out_w / 2; ++cx) {
        double su = 0, sv = 0;
        for (int k = 0; k < 4; ++k) {
          double yy, u, v;
          yuv_of(p, src(2 * cx + (k & 1), 2 * cy + (k >> 1)), yy, u, v);
          su += u / 4;
          sv += v / 4;
        }
        const size_t at = size_t(cy) * (c.out_w / 2) + cx;
        bad += std::abs(out[luma + at] - su) > 0.51;
        bad += std::abs(out[luma + luma / 4 + at] - sv) > 0.51;
      }
    EXPECT_EQ(bad, 0) << c.width << "x" << c.rows << " to " << c.out_w << "x" << c.out_h;
  }
}

// A big picture is converted in bands side by side, in any order, into planes whose rows are
// longer than the picture: the same bytes as in one pass, nothing written past the rows' ends.
TEST(Yuv, BandsIntoStridedPlanesGiveTheSamePicture) {
  const pc::Picture p = random_picture(320, 200, 5);
  const int w = 1920, h = 1440, pad = 32;
  std::vector<uint8_t> whole;
  host::picture_to_yuv420(p, w, h, whole);
  for (const int bands : {1, 3, 7}) {
    std::vector<uint8_t> y(size_t(w + pad) * h, 0xEE), u(size_t(w / 2 + pad) * h / 2, 0xEE), v = u;
    const host::YuvPlanes planes{y.data(), u.data(), v.data(), w + pad, w / 2 + pad};
    for (int b = bands - 1; b >= 0; --b)  // the last first: no band leans on the one above
      host::picture_to_yuv420(p, w, h, planes, h / 2 * b / bands, h / 2 * (b + 1) / bands);
    int bad = 0;
    for (int r = 0; r < h; ++r)
      for (int x = 0; x < w + pad; ++x) {
        const uint8_t got = y[size_t(r) * (w + pad) + x];
        bad += got != (x < w ? whole[size_t(r) * w + x] : 0xEE);
      }
    for (int r = 0; r < h / 2; ++r)
      for (int x = 0; x < w / 2 + pad; ++x) {
        const size_t at = size_t(r) * (w / 2 + pad) + x, in = size_t(r) * (w / 2) + x;
        bad += u[at] != (x < w / 2 ? whole[size_t(w) * h + in] : 0xEE);
        bad += v[at] != (x < w / 2 ? whole[size_t(w) * h * 5 / 4 + in] : 0xEE);
      }
    EXPECT_EQ(bad, 0) << bands << " bands";
  }
}

TEST(Yuv, KnownColours) {
  pc::Picture p = random_picture(320, 240, 9);
  const uint8_t colours[3][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}};
  const uint8_t want[3][3] = {{16, 128, 128}, {235, 128, 128}, {81, 90, 240}};
  for (int i = 0; i < 3; ++i) {
    std::fill(p.pixels.begin(), p.pixels.end(), uint8_t(i));
    for (int k = 0; k < 3; ++k) p.rgb8[size_t(i) * 3 + k] = colours[i][k];
    std::vector<uint8_t> out;
    host::picture_to_yuv420(p, 640, 480, out);
    EXPECT_EQ(out[1000], want[i][0]) << i;
    EXPECT_EQ(out[640 * 480 + 100], want[i][1]) << i;
    EXPECT_EQ(out[640 * 480 * 5 / 4 + 100], want[i][2]) << i;
  }
}

// A picture is converted again when anything it shows differs, the palette alone included
// (a fade changes nothing else).
TEST(Yuv, PicturesConvertAlikeOnlyWhenTheyShowTheSame) {
  const pc::Picture p = random_picture(320, 200, 3);
  struct Case {
    const char* change;
    void (*apply)(pc::Picture&);
    bool alike;
  };
  const Case cases[] = {
      {"nothing", [](pc::Picture&) {}, true},
      {"one pixel", [](pc::Picture& q) { q.pixels[12345] ^= 1; }, false},
      {"one palette byte", [](pc::Picture& q) { q.rgb8[700] ^= 4; }, false},
      {"the rows", [](pc::Picture& q) { q.rows = 100; }, false},
  };
  for (const Case& c : cases) {
    pc::Picture q = p;
    c.apply(q);
    EXPECT_EQ(host::converts_alike(p, q), c.alike) << c.change;
  }
}

}  // namespace
