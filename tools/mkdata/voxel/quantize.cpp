/*
 * Reduces a list of pixels to a small set of colours. make_palette cuts the pixels into boxes,
 * halving one box at a time at its median, and takes the mean of each box as a starting palette.
 * The refining rounds then drop the boxes and go back to the full pixel list, using nearest to
 * group it around the current colours.
 */
#include "mkdata/voxel/quantize.h"

#include <algorithm>

namespace mkdata {

namespace {
struct Box {
  std::vector<Rgb6> px;
  int axis = 0;
  int range = 0;
  void measure() {
    int lo[3] = {63, 63, 63}, hi[3] = {0, 0, 0};
    for (const Rgb6& p : px)
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min<int>(lo[a], p[a]);
        hi[a] = std::max<int>(hi[a], p[a]);
      }
    // Equal spreads go to the lowest axis, because only a larger one replaces it.
    range = -1;
    for (int a = 0; a < 3; ++a)
      if (hi[a] - lo[a] > range) range = hi[a] - lo[a], axis = a;
  }
};

int dist(const Rgb6& a, const Rgb6& b) {
  // Green counts most for the eye, blue least.
  const int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}
}  // namespace

int nearest(const std::vector<Rgb6>& pal, const Rgb6& c, int first) {
  int best = first, bd = 1 << 30;
  for (int i = first; i < int(pal.size()); ++i) {
    const int d = dist(pal[i], c);
    // On a tie the lower index wins.
    if (d < bd) bd = d, best = i;
  }
  return best;
}

std::vector<Rgb6> make_palette(const std::vector<Rgb6>& pixels, int count) {
  std::vector<Box> boxes(1);
  boxes[0].px = pixels;
  boxes[0].measure();
  while (int(boxes.size()) < count) {
    // Split the box with the most pixels times spread.
    int pick = -1;
    double score = 0;
    for (int i = 0; i < int(boxes.size()); ++i) {
      // Ten pixels with spread 6 score 60 and beat fifty with spread 1.
      const double s = double(boxes[i].range) * double(boxes[i].px.size());
      if (boxes[i].px.size() > 1 && boxes[i].range > 0 && s > score) score = s, pick = i;
    }
    if (pick < 0) break;
    Box& b = boxes[pick];
    const int a = b.axis;
    std::stable_sort(b.px.begin(), b.px.end(),
                     [a](const Rgb6& x, const Rgb6& y) { return x[a] < y[a]; });
    Box other;
    // A picked box has at least two pixels, so neither half is empty and the means below never
    // divide by zero.
    const size_t mid = b.px.size() / 2;
    other.px.assign(b.px.begin() + long(mid), b.px.end());
    b.px.resize(mid);
    b.measure();
    other.measure();
    // This may move the boxes in memory, so b must not be used afterwards.
    boxes.push_back(std::move(other));
  }
  std::vector<Rgb6> pal;
  for (const Box& b : boxes) {
    long s[3] = {0, 0, 0};
    for (const Rgb6& p : b.px)
      for (int a = 0; a < 3; ++a) s[a] += p[a];
    const long n = long(b.px.size());
    // Adding n / 2 rounds to nearest: a sum of 5 over 2 pixels gives 3.
    pal.push_back(
        {uint8_t((s[0] + n / 2) / n), uint8_t((s[1] + n / 2) / n), uint8_t((s[2] + n / 2) / n)});
  }
  // Refine: every colour moves to the mean of the pixels nearest to it.
  for (int round = 0; round < 6; ++round) {
    std::vector<std::array<long, 4>> acc(pal.size(), {0, 0, 0, 0});
    for (const Rgb6& p : pixels) {
      auto& a = acc[size_t(nearest(pal, p))];
      for (int c = 0; c < 3; ++c) a[c] += p[c];
      ++a[3];
    }
    // A colour that attracted no pixels stays where it was.
    for (size_t i = 0; i < pal.size(); ++i)
      if (acc[i][3] > 0)
        for (int c = 0; c < 3; ++c) pal[i][c] = uint8_t((acc[i][c] + acc[i][3] / 2) / acc[i][3]);
  }
  while (int(pal.size()) < count) pal.push_back(pal.back());
  return pal;
}

}  // namespace mkdata
