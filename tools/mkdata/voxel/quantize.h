// Palette reduction for the generated pictures: median cut, then a few rounds of k-means,
// all in plain integer and double arithmetic so every run gives the same palette.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mkdata {

using Rgb6 = std::array<uint8_t, 3>;  // 6-bit DAC components

// `count` colours that represent `pixels` well.
std::vector<Rgb6> make_palette(const std::vector<Rgb6>& pixels, int count);
// Index into pal[first..] of the colour nearest to c.
int nearest(const std::vector<Rgb6>& pal, const Rgb6& c, int first = 0);

}  // namespace mkdata
