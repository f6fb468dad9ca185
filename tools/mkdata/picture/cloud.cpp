// Thinning candidate pixels to a point count, and pairing points between pictures.
#include "mkdata/picture/cloud.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace mkdata::cloud {

std::vector<Point> thin(const std::vector<Candidate>& cand, size_t n, uint32_t seed) {
  // One candidate per visible pixel: the heaviest.
  std::vector<int> best(256 * 200, -1);
  for (size_t i = 0; i < cand.size(); ++i) {
    const Candidate& c = cand[i];
    if (c.x < 0 || c.x > 255 || c.y < 0 || c.y > 199 || c.weight <= 0) continue;
    int& b = best[c.y * 256 + c.x];
    if (b < 0 || cand[b].weight < c.weight) b = int(i);
  }
  // Weighted sampling without replacement: the smallest keys -log(u) / w win.
  Lcg rng(seed);
  std::vector<std::pair<double, int>> keyed;
  for (int b : best)
    if (b >= 0) keyed.push_back({-std::log(rng.unit()) / cand[b].weight, b});
  std::sort(keyed.begin(), keyed.end());
  std::vector<Point> out;
  for (size_t i = 0; out.size() < n && !keyed.empty(); i = (i + 1) % keyed.size()) {
    const Candidate& c = cand[keyed[i].second];
    out.push_back({uint8_t(c.x), uint8_t(c.y), uint8_t(std::clamp(c.c, 1, 255))});
  }
  out.resize(n, Point{128, 100, 128});
  return out;
}

namespace {
// Position along a Hilbert curve over 256 x 256: near on the curve means near on screen.
uint32_t hilbert(uint32_t x, uint32_t y) {
  uint32_t d = 0;
  for (uint32_t s = 128; s > 0; s /= 2) {
    const uint32_t rx = (x & s) > 0, ry = (y & s) > 0;
    d += s * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) {
        x = 255 - x;
        y = 255 - y;
      }
      std::swap(x, y);
    }
  }
  return d;
}

int cost(const Point& a, const Point& b) {
  const int dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

std::vector<size_t> curve_order(const std::vector<Point>& p) {
  std::vector<size_t> idx(p.size());
  std::iota(idx.begin(), idx.end(), 0);
  std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
    return hilbert(p[a].x, p[a].y) < hilbert(p[b].x, p[b].y);
  });
  return idx;
}
}  // namespace

void pair_up(std::vector<std::vector<Point>>& pics) {
  if (pics.empty()) return;
  {
    // The first picture in curve order, so its draw order is calm too.
    std::vector<Point> sorted;
    for (size_t i : curve_order(pics[0])) sorted.push_back(pics[0][i]);
    pics[0] = sorted;
  }
  Lcg rng(0x5EED);
  for (size_t k = 1; k < pics.size(); ++k) {
    const std::vector<Point>& a = pics[k - 1];
    const size_t n = a.size();
    // Start by equal rank along the curve, then swap partners while that shortens the trips.
    std::vector<Point> b(n);
    const auto oa = curve_order(a), ob = curve_order(pics[k]);
    for (size_t r = 0; r < n; ++r) b[oa[r]] = pics[k][ob[r]];
    constexpr int kCell = 8, kCols = 32, kRows = 32;
    std::vector<std::vector<uint32_t>> grid(kCols * kRows);
    for (size_t i = 0; i < n; ++i) grid[(a[i].y / kCell) * kCols + a[i].x / kCell].push_back(i);
    for (size_t it = 0; it < 60 * n; ++it) {
      const size_t i = rng.below(uint32_t(n));
      // A partner whose start lies near where i is going.
      const int gx = std::clamp(b[i].x / kCell + int(rng.below(3)) - 1, 0, kCols - 1);
      const int gy = std::clamp(b[i].y / kCell + int(rng.below(3)) - 1, 0, kRows - 1);
      const auto& cell = grid[gy * kCols + gx];
      if (cell.empty()) continue;
      const size_t j = cell[rng.below(uint32_t(cell.size()))];
      if (cost(a[i], b[j]) + cost(a[j], b[i]) < cost(a[i], b[i]) + cost(a[j], b[j]))
        std::swap(b[i], b[j]);
    }
    pics[k] = b;
  }
}

}  // namespace mkdata::cloud
