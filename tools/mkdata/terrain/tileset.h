// The surface world's tiles. Ground comes in five levels (deep water, shallow water, sand,
// meadow, forest); a tile is drawn from the levels at its four corners, and corners of one
// tile differ by at most one level, so every tile edge depends only on the two corners it
// joins and neighbouring tiles meet without a seam. Uniform meadow tiles also carry roads,
// crops, houses and trees, kept off the edges or crossing them at fixed places.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mkdata::terrain {

enum Level : uint8_t { kDeep, kShallow, kSand, kMeadow, kForest, kLevels };

// Colour ramps of 16 shades each, dark to bright, at index 16 x ramp.
enum Ramp : uint8_t {
  kRampDeep,
  kRampShallow,
  kRampSand,
  kRampMeadow,
  kRampForest,
  kRampRoad,
  kRampWheat,
  kRampGreenCrop,
  kRampSoil,
  kRampLavender,
  kRampRoof,
  kRampStone,
  kRamps
};

enum class Kind : uint8_t { Ground, Road, Crop, House, Tree, Bridge };

struct TileSpec {
  Kind kind = Kind::Ground;
  std::array<uint8_t, 4> corner{};  // levels at top-left, top-right, bottom-left, bottom-right
  uint8_t variant = 0;
  uint8_t exits = 0;  // roads: 1 north, 2 east, 4 south, 8 west
  uint8_t crop = 0;   // crops: ramp offset 0..3 and stripe direction in bit 2
  uint8_t base = 0;   // bridges: the tile the deck spans, east to west
};

constexpr int kTransitionVariants = 2;
constexpr int kUniformVariants[kLevels] = {6, 4, 4, 8, 16};  // wood: four edge types
constexpr int kCrops = 8;                                    // four crops, two stripe directions
constexpr int kHouses = 12;
constexpr int kTrees = 6;

// The fixed tiles, in tile-number order; the world adds its bridges after them.
const std::vector<TileSpec>& tile_specs();
// The tile store of up to 256 tiles: 256 x 64 cells, tile t at columns 8 (t mod 32), rows
// 8 (t div 32).
std::vector<uint8_t> tile_store(const std::vector<TileSpec>& specs);
std::vector<uint8_t> palette();

// Tile numbers for the world's builder.
uint8_t ground_tile(const std::array<uint8_t, 4>& corner, uint32_t pick);
// Uniform wood by its edge types (bit 0 north, 1 east, 2 south, 3 west).
uint8_t forest_tile(uint8_t edges);
uint8_t road_tile(uint8_t exits);
uint8_t crop_tile(int crop, bool across);
uint8_t house_tile(uint32_t pick);
uint8_t tree_tile(uint32_t pick);

}  // namespace mkdata::terrain
