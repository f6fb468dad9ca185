// Which of a level's corrections its chunk sends when the chunks cannot hold them all, and the
// figures that say what the rest costs the picture. Header only, for the tests.
//
// A left-out correction leaves its pixel as the doubled coarser level had it, and the next
// level doubles it again: in a smooth ramp the steps between colours then stand as squares
// that grow every level. Where the picture is busy (the hairs near the set) a wrong step or
// two is lost in the neighbours' contrast. So a correction's error counts for less the busier
// the true picture is around it, and a quadtree of corrections is pruned where the bits it
// saves are worth more than the weighted error it leaves.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "mkdata/fractal/zoomcodec.h"
#include "mkdata/fractal/zoomfractal.h"

namespace mkdata::zoom {

constexpr int kEdgeContrast = 16;  // a neighbour of the other kind (edge or ramp) counts so
constexpr int kMaxDrop = 8;        // larger corrections are always sent

// Index steps from one colour to another: round the ramp between ramp colours.
inline int steps(uint8_t a, uint8_t b) {
  if (a && b) {
    const int d = std::abs(a - b);
    return std::min(d, kRamp - d);
  }
  return std::abs(int(int8_t(uint8_t(a - b))));
}

// How busy `truth` is at each pixel: its largest step to one of its eight neighbours.
inline std::vector<int> contrast(const Level& truth) {
  std::vector<int> c(truth.size());
  for (int y = 0; y < kLevelSide; ++y)
    for (int x = 0; x < kLevelSide; ++x) {
      const uint8_t v = truth[y * kLevelSide + x];
      int m = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= kLevelSide || yy >= kLevelSide) continue;
          const uint8_t w = truth[yy * kLevelSide + xx];
          m = std::max(m, (!v) != (!w) ? kEdgeContrast : steps(v, w));
        }
      c[y * kLevelSide + x] = m;
    }
  return c;
}

// The share of the 8 x 8 blocks of a level that are one colour.
inline double uniform_share(const Level& l) {
  constexpr int kBlocks = kLevelSide / 8;
  int n = 0;
  for (int by = 0; by < kBlocks; ++by)
    for (int bx = 0; bx < kBlocks; ++bx) {
      const uint8_t c = l[by * 8 * kLevelSide + bx * 8];
      bool one = true;
      for (int y = 0; y < 8 && one; ++y)
        for (int x = 0; x < 8 && one; ++x) one = l[(by * 8 + y) * kLevelSide + bx * 8 + x] == c;
      n += one;
    }
  return double(n) / (kBlocks * kBlocks);
}

// The mean of steps() over a level's pixels.
inline double mean_error(const Level& held, const Level& truth) {
  int64_t sum = 0;
  for (size_t i = 0; i < held.size(); ++i) sum += steps(held[i], truth[i]);
  return double(sum) / double(held.size());
}

namespace detail {

inline int code_bits(uint8_t d) {
  const int s = int8_t(d);
  if (s == 1 || s == -1) return 2;
  return s >= -8 && s <= 9 ? 5 : 13;
}

// Sums over squares of a per-pixel figure, from a table of sums over the rectangles that
// start at the level's corner.
class Sums {
 public:
  explicit Sums(const std::vector<int64_t>& v) : t_((kLevelSide + 1) * (kLevelSide + 1), 0) {
    for (int y = 0; y < kLevelSide; ++y)
      for (int x = 0; x < kLevelSide; ++x)
        t_[(y + 1) * (kLevelSide + 1) + x + 1] =
            v[y * kLevelSide + x] + at(x, y + 1) + at(x + 1, y) - at(x, y);
  }
  int64_t square(int x, int y, int s) const {
    return at(x + s, y + s) - at(x, y + s) - at(x + s, y) + at(x, y);
  }

 private:
  int64_t at(int x, int y) const { return t_[y * (kLevelSide + 1) + x]; }
  std::vector<int64_t> t_;
};

constexpr int64_t kNever = int64_t(1) << 60;  // the error of leaving out what must be sent

struct Pruner {
  const Level& delta;
  Sums err, must;
  int64_t price;
  Level& sent;

  // The least cost of the quarter at (x, y) of side s: left out whole, or coded.
  int64_t quarter(int x, int y, int s, bool keep) {
    const int64_t out = must.square(x, y, s) ? kNever : err.square(x, y, s);
    if (out == 0) return 0;  // nothing to correct
    const int64_t in = coded(x, y, s, false);
    if (in >= out) return out;
    if (keep) coded(x, y, s, true);
    return in;
  }
  int64_t coded(int x, int y, int s, bool keep) {
    if (s == 1) {
      if (keep) sent[y * kLevelSide + x] = delta[y * kLevelSide + x];
      return price * code_bits(delta[y * kLevelSide + x]);
    }
    const int h = s / 2;
    int64_t cost = 4 * price;  // the quarters' flags
    for (int q = 0; q < 4; ++q) cost += quarter(x + (q & 1) * h, y + (q >> 1) * h, h, keep);
    return cost;
  }
};

inline Level prune(const Level& delta, const std::vector<int64_t>& err,
                   const std::vector<int64_t>& must, int64_t price) {
  Level sent(delta.size(), 0);
  Pruner p{delta, Sums(err), Sums(must), price, sent};
  for (int no = 0; no < 36; ++no) p.coded((no % 6) * 32, (no / 6) * 32, 32, true);
  return sent;
}

}  // namespace detail

// The corrections from `held` (the doubled coarser level) towards `truth` that cost the
// least: `price` per bit of chunk plus, for every correction left out, its steps divided by
// (2 + the truth's contrast there) / 2. Always sent: corrections to or from colour 0 (the
// edge stays sharp), those of more than kMaxDrop steps, and all those of an 8 x 8 block that
// would otherwise stay one colour where the true one is not. Price 0 sends every correction.
inline Level choose_deltas(const Level& held, const Level& truth, int64_t price) {
  const size_t n = held.size();
  Level delta(n);
  std::vector<int64_t> err(n), must(n);
  const std::vector<int> c = contrast(truth);
  for (size_t i = 0; i < n; ++i) {
    delta[i] = uint8_t(truth[i] - held[i]);
    const int a = std::abs(int(int8_t(delta[i])));
    must[i] = delta[i] && (!truth[i] || !held[i] || a > kMaxDrop);
    err[i] = int64_t(4096) * a / (2 + c[i]);
  }
  Level sent = detail::prune(delta, err, must, price);
  // A block left one colour where the truth is not is a stepped square: send it whole.
  bool again = false;
  for (int by = 0; by < kLevelSide; by += 8)
    for (int bx = 0; bx < kLevelSide; bx += 8) {
      const uint8_t held0 = uint8_t(held[by * kLevelSide + bx] + sent[by * kLevelSide + bx]);
      bool flat = true, true_flat = true;
      for (int y = by; y < by + 8; ++y)
        for (int x = bx; x < bx + 8; ++x) {
          const int i = y * kLevelSide + x;
          flat = flat && uint8_t(held[i] + sent[i]) == held0;
          true_flat = true_flat && truth[i] == truth[by * kLevelSide + bx];
        }
      if (!flat || true_flat) continue;
      for (int y = by; y < by + 8; ++y)
        for (int x = bx; x < bx + 8; ++x)
          must[y * kLevelSide + x] |= delta[y * kLevelSide + x] != 0;
      again = true;
    }
  return again ? detail::prune(delta, err, must, price) : sent;
}

}  // namespace mkdata::zoom
