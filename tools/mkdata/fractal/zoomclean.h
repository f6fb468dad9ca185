// Pieces of the set's edge too small for a level to draw. Header only, for the tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace mkdata::zoom {

constexpr int kFragment = 12;  // pixels of colour 0 at most, counted 8-connected

// Every piece of colour 0 of at most kFragment pixels in the side x side picture `l` takes,
// pixel by pixel, the median colour of its neighbours outside it: a renderer that averaged
// over each pixel would show the colour around such a piece, not the edge.
inline void drop_fragments(std::vector<uint8_t>& l, int side) {
  std::vector<uint8_t> seen(l.size(), 0);
  std::vector<int> piece, stack;
  auto each_neighbour = [side](int p, auto&& f) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = p % side + dx, y = p / side + dy;
        if ((dx || dy) && x >= 0 && y >= 0 && x < side && y < side) f(y * side + x);
      }
  };
  for (int start = 0; start < side * side; ++start) {
    if (l[start] || seen[start]) continue;
    piece.clear();
    stack.assign(1, start);
    seen[start] = 1;
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      piece.push_back(p);
      each_neighbour(p, [&](int q) {
        if (!l[q] && !seen[q]) seen[q] = 1, stack.push_back(q);
      });
    }
    if (int(piece.size()) > kFragment) continue;
    // From the outside in: a pixel with no colour around it waits for its neighbours.
    std::vector<std::pair<int, uint8_t>> fill;
    for (bool filled = true; filled && !piece.empty();) {
      fill.clear();
      for (int p : piece) {
        uint8_t around[8];
        int k = 0;
        each_neighbour(p, [&](int q) {
          if (l[q]) around[k++] = l[q];
        });
        if (!k) continue;
        std::nth_element(around, around + k / 2, around + k);
        fill.push_back({p, around[k / 2]});
      }
      for (auto [p, c] : fill) l[p] = c;
      filled = !fill.empty();
      std::erase_if(piece, [&](int p) { return l[p] != 0; });
    }
  }
}

}  // namespace mkdata::zoom
