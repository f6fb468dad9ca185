// The font, VELQUARY.103: each letter a cut-out path with walls one cell thick around it,
// the walls' tiles chosen by the sides that face the open background.
#include <stdexcept>

#include "mkdata/registry.h"
#include "mkdata/scroller/tileset.h"

namespace mkdata::scroller {

namespace {
enum Kind { kOpen, kWall, kPath };

Role wall_role(const Kind k[15][15], int y, int x) {
  auto open = [&](int dy, int dx) {
    const int yy = y + dy, xx = x + dx;
    return yy < 0 || yy > 14 || xx < 0 || xx > 14 || k[yy][xx] == kOpen;
  };
  const bool t = open(-1, 0), b = open(1, 0), l = open(0, -1), r = open(0, 1);
  if (t && l) return kCornerTL;
  if (t && r) return kCornerTR;
  if (b && l) return kCornerBL;
  if (b && r) return kCornerBR;
  if (t) return kEdgeT;
  if (b) return kEdgeB;
  if (l) return kEdgeL;
  if (r) return kEdgeR;
  if (open(-1, -1)) return kInnerTL;
  if (open(-1, 1)) return kInnerTR;
  if (open(1, -1)) return kInnerBL;
  return kFace;
}

Glyph letter(char c) {
  const std::vector<std::string>& path = letter_path(c);
  Kind k[15][15] = {};
  for (size_t r = 0; r < path.size(); ++r)
    for (size_t col = 0; col < path[r].size(); ++col)
      if (path[r][col] == '#') k[2 + r][2 + col] = kPath;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x) {
      if (k[y][x] != kOpen) continue;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int yy = y + dy, xx = x + dx;
          if (yy >= 0 && yy < 15 && xx >= 0 && xx < 15 && k[yy][xx] == kPath) k[y][x] = kWall;
        }
    }
  Glyph g{};
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x)
      g[x][y] = k[y][x] == kPath   ? kTileChar[kChannel]
                : k[y][x] == kOpen ? kTileChar[kBackground]
                                   : kTileChar[wall_role(k, y, x)];
  return g;
}

// Runs the scroller would compile from cells 3 to 14 of a line with fire everywhere.
int runs(const std::array<char, 15>& line) {
  int n = 0;
  for (int s = 3; s < 15; ++s) {
    const char c = line[s];
    if (c != '.' && c != ' ') continue;
    ++n;
    while (s + 1 < 15 && line[s + 1] == c) ++s;
    ++s;  // the cell that ended the run is skipped
  }
  return n;
}

// A record holds five runs; and since the stripe of a glyph's first line comes from the line
// before it in the font, not on the screen, every glyph must end with the same blank line.
void check(const std::vector<Glyph>& font) {
  for (size_t g = 0; g < font.size(); ++g) {
    for (int l = 0; l < 15; ++l)
      if (runs(font[g][l]) > 5)
        throw std::runtime_error("scroller font: glyph " + std::to_string(g) + " line " +
                                 std::to_string(l) + " needs more than five runs");
    for (int s = 0; s < 15; ++s)
      if (font[g][14][s] != ' ' || font[g][0][s] != ' ')
        throw std::runtime_error("scroller font: glyph " + std::to_string(g) +
                                 " does not begin and end with a blank line");
  }
}
}  // namespace

std::vector<Glyph> font_glyphs() {
  std::vector<Glyph> font(28);
  for (Glyph& g : font)
    for (auto& line : g) line.fill(' ');
  for (char c = 'A'; c <= 'Z'; ++c) font[size_t(c - 64)] = letter(c);
  check(font);
  return font;
}

namespace {
// 420 text rows of 19 bytes, a glyph every 15 rows: "|" and the 15 cells of one line, "|",
// CR LF. A letter reads lying on its side.
Files make() {
  Bytes out;
  for (const Glyph& g : font_glyphs())
    for (const auto& line : g) {
      out.push_back('|');
      out.insert(out.end(), line.begin(), line.end());
      out.push_back('|');
      out.push_back('\r');
      out.push_back('\n');
    }
  return {{"VELQUARY.103", out}};
}
}  // namespace

MKDATA_REGISTER("scroller font", make);

}  // namespace mkdata::scroller
