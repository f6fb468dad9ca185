// Test support: the text screen that program text printed from the top of a cleared screen
// should leave, drawn cell by cell from the font, grey on black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/png.h"
#include "pc/textfont.h"

namespace vqtest {

// 640 x 400 colour indices; lines fit a row. The cursor (lines 13 and 14 of its cell)
// is drawn when `cursor` is set.
inline std::vector<uint8_t> text_screen(const std::string& text, bool cursor) {
  std::vector<std::string> rows(1);
  for (char c : text)
    if (c == '\n')
      rows.emplace_back();
    else
      rows.back().push_back(c);
  std::vector<uint8_t> px(640 * 400, 0);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      const size_t row = size_t(y / 16), col = size_t(x / 8);
      const uint8_t ch = row < rows.size() && col < rows[row].size() ? rows[row][col] : ' ';
      bool lit = pc::kTextFont[ch][y % 16] & (0x80 >> (x % 8));
      if (cursor && row == rows.size() - 1 && col == rows.back().size() && y % 16 >= 13 &&
          y % 16 <= 14)
        lit = true;
      px[size_t(y) * 640 + x] = lit ? 7 : 0;
    }
  return px;
}

// Whether `got` is that screen exactly, the cursor in either of its blink phases, with the
// text colours' grey and black.
inline bool shows_text(const host::Indexed& got, const std::string& text) {
  if (got.width != 640 || got.height != 400 || got.rgb.size() < 48) return false;
  if (got.rgb[0] || got.rgb[1] || got.rgb[2] || got.rgb[21] != 170 || got.rgb[22] != 170 ||
      got.rgb[23] != 170)
    return false;
  return got.pixels == text_screen(text, false) || got.pixels == text_screen(text, true);
}

}  // namespace vqtest
