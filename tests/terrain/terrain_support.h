// Shared by the terrain tests: world files and the rule for one cell of them.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace vqtest::terrain {

// World cell (x, y) of a world file, read the slow way.
inline uint8_t world_cell(const std::vector<uint8_t>& f, int x, int y) {
  const int t = f[(y / 8) * 256 + x / 8];
  return f[49152 + (8 * (t / 32) + y % 8) * 256 + 8 * (t % 32) + x % 8];
}

// Random tile map over a random tile store whose cells are never 0xEE, the tests' marker.
inline std::vector<uint8_t> random_world(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> f(65536);
  for (int i = 0; i < 65536; ++i) f[size_t(i)] = uint8_t(i < 49152 ? rng() : rng() % 0xEE);
  return f;
}

// Tile t filled with its own number; tile map column tx holds tile tx: cell (x, y) = x / 8.
inline std::vector<uint8_t> striped_world() {
  std::vector<uint8_t> f(65536);
  for (int ty = 0; ty < 192; ++ty)
    for (int tx = 0; tx < 256; ++tx) f[size_t(ty * 256 + tx)] = uint8_t(tx);
  for (int t = 0; t < 256; ++t)
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        f[size_t(49152 + (8 * (t / 32) + r) * 256 + 8 * (t % 32) + c)] = uint8_t(t);
  return f;
}

}  // namespace vqtest::terrain
