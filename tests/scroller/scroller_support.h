// What the scroller's data says the screen should hold, worked out apart from the scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture_support.h"

namespace vqtest::scroller {

using picture::data;

struct Design {
  std::vector<uint8_t> tiles = data("VELQUARY.101");
  std::vector<uint8_t> font;  // 28 glyphs x 15 lines x 15 cells
  Design() {
    const std::vector<uint8_t> raw = data("VELQUARY.103");
    for (size_t row = 0; row < 420 && row * 19 + 16 <= raw.size(); ++row)
      font.insert(font.end(), raw.begin() + long(row * 19 + 1), raw.begin() + long(row * 19 + 16));
  }
  uint8_t cell(int glyph, int line, int k) const {
    return font[size_t(glyph * 225 + line * 15 + k)];
  }
  static int tile(uint8_t ch) {
    if (ch == '.') return 12;
    if (ch == ' ') return 13;
    return ch <= '9' ? ch - '1' : ch - 'A' + 9;
  }
};

// The greeting, a glyph per character (the space is glyph 0).
inline int glyph_of(int i) {
  const char* text = " WELCOME TO THE VELVETQUARRY    ";
  return text[i] == ' ' ? 0 : text[i] - 64;
}

// The font line shown in the 16-pixel column at byte a of a page (a from the page's start):
// the columns are drawn from byte 84 on, one every second frame, beginning with line 1.
// False left of byte 84, where nothing is drawn.
inline bool column_at(int a, int& glyph, int& line) {
  if (a < 84) return false;
  const int l = (a - 84) / 4 + 1;
  glyph = glyph_of(l / 15);
  line = l % 15;
  return true;
}

}  // namespace vqtest::scroller
