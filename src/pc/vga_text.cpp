// The text mode's scan-out: each cell's character drawn from the font in its attribute's
// colours, the cursor over its cell. Cells are 8 pixels wide (the card's ninth column, a copy
// or a gap, is left out), so 80 columns make 640 pixels; one picture row per scan line.
#include "pc/textfont.h"
#include "pc/vga.h"

namespace pc {

void Vga::compose_text(Picture& p) const {
  p.text = true;
  const int cols = crtc_.r[1] + 1;
  const int cell_h = (crtc_.r[9] & 0x1F) + 1;
  p.width = cols * 8;
  p.rows = p.lines;
  // The sixteen colours: attribute colour -> palette register -> DAC entry.
  p.rgb8.fill(0);
  const bool p54 = ac_.r[0x10] & 0x80;
  for (int c = 0; c < 16; ++c) {
    const uint8_t pal = ac_.r[size_t(c & ac_.r[0x12] & 0x0F)];
    const int select = ac_.r[0x14];
    const int idx =
        (p54 ? (select & 0x0F) << 4 | (pal & 0x0F) : (select & 0x0C) << 4 | (pal & 0x3F)) &
        dac_.pel_mask;
    for (int k = 0; k < 3; ++k) {
      const uint8_t v = dac_.rgb[size_t(idx * 3 + k)];
      p.rgb8[size_t(c * 3 + k)] = uint8_t((v << 2) | (v >> 4));
    }
  }
  // Blinking: the cursor 8 frames on and 8 off, blinking characters 16 and 16. With blinking
  // on, the attribute's top bit blinks and the background has 8 colours.
  const bool blink_mode = ac_.r[0x10] & 0x08;
  const bool chars_on = !(frames_ & 16);
  const bool cursor_on = !(frames_ & 8) && !(crtc_.r[0x0A] & 0x20);
  const int cursor_from = crtc_.r[0x0A] & 0x1F, cursor_to = crtc_.r[0x0B] & 0x1F;
  const uint32_t cursor = uint32_t(crtc_.r[0x0E] << 8 | crtc_.r[0x0F]) & 0x3FFF;
  const uint32_t pitch = uint32_t(crtc_.r[0x13]) * 2;
  p.pixels.resize(size_t(p.rows) * size_t(p.width));
  uint8_t* out = p.pixels.data();
  for (int y = 0; y < p.rows; ++y) {
    const int line = y % cell_h;
    const uint32_t row = latched_start_ + uint32_t(y / cell_h) * pitch;
    for (int x = 0; x < cols; ++x, out += 8) {
      const uint32_t cell = (row + uint32_t(x)) & 0x3FFF;
      const uint8_t ch = text_[cell * 2], at = text_[cell * 2 + 1];
      uint8_t fg = at & 0x0F, bg = at >> 4;
      if (blink_mode) {
        bg &= 7;
        if ((at & 0x80) && !chars_on) fg = bg;
      }
      uint8_t bits = line < 16 ? kTextFont[ch][line] : 0;
      if (cell == cursor && cursor_on && line >= cursor_from && line <= cursor_to) {
        bits = 0xFF;  // in the foreground colour, blinking or not
        fg = at & 0x0F;
      }
      for (int b = 0; b < 8; ++b) out[b] = (bits & (0x80 >> b)) ? fg : bg;
    }
  }
}

}  // namespace pc
