// The zoom's pictures: the Mandelbrot set about a small copy of itself deep in the seahorse
// valley, each level twice the magnification of the one before about the same centre.
#pragma once

#include <cstdint>
#include <vector>

namespace mkdata::zoom {

constexpr int kSide = 192;   // a level is kSide x kSide pixels
constexpr int kLevels = 34;  // level 0 and the 33 that the chunks make
constexpr int kRamp = 255;   // colours 1..255 cycle smoothly; 0 is the set and its edge
// The deep levels, from this one on: the edge thins with the level, and pieces of it too small
// to draw (drop_fragments) take the colour around them.
constexpr int kEdgeLevels = 24;

// Palette indices of one level, pixel (x, y) at y * kSide + x. Level L + 1 shows the
// central half of level L (texel F of it at 48 + F / 2 of level L). Rows from..to - 1 of
// `out` (kSide * kSide bytes) are drawn, so that the rows of a level can go to several
// threads; then the whole level is cleaned of what it cannot draw.
void render_rows(int level, int from, int to, std::vector<uint8_t>& out);
void clean_level(int level, std::vector<uint8_t>& out);

}  // namespace mkdata::zoom
