// The scroller's tile set, font and palette are one design: the font names the tiles by the
// characters below, the tiles draw in the palette's ranges.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata::scroller {

// Solid tiles by the sides of the cell that face the open background. Inner corners face it
// only across one corner.
enum Role : int {
  kCornerTL,
  kEdgeT,
  kCornerTR,
  kEdgeL,
  kFace,
  kEdgeR,
  kCornerBL,
  kEdgeB,
  kCornerBR,
  kInnerTL,
  kInnerTR,
  kInnerBL,     // the fourth inner corner shows the face
  kChannel,     // '.': the cut-out, where the blue fire burns
  kBackground,  // ' ': where the plain fire burns on fast machines
  kTiles
};

// The font character of each tile.
constexpr char kTileChar[kTiles] = {'1', '2', '3', '4', '5', '6', '7',
                                    '8', '9', 'A', 'B', 'C', '.', ' '};

// Palette ranges.
constexpr int kFire = 0, kBlueFire = 64, kSteel = 128, kGlass = 192, kBrick = 224;

// A glyph: 15 lines (screen columns, left to right) of 15 cells (top to bottom).
using Glyph = std::array<std::array<char, 15>, 15>;

// The 28 glyphs of the font: 0 the space, 1 to 26 the letters A to Z, 27 empty.
std::vector<Glyph> font_glyphs();

// The letter drawings: the cut-out's path on an 11 x 11 grid (up to 12 rows), '#' for cells
// of the path, one string per row.
const std::vector<std::string>& letter_path(char letter);

}  // namespace mkdata::scroller
