// Scan-out: at each retrace start the picture is composed from video memory at the latched
// start address with the current registers, and its colours from the DAC.
#include <cstring>

#include "pc/vga.h"

namespace pc {

Picture Vga::compose() const {
  Picture p;
  compose_into(p);
  return p;
}

void Vga::compose_into(Picture& p) const {
  p.start = latched_start_;
  p.lines = int(timing_.display_lines);
  p.text = false;
  if (!(gc_.r[6] & 0x01) && text_ && p.lines > 0) return compose_text(p);
  for (int i = 0; i < 768; ++i) {
    const uint8_t v = dac_.rgb[size_t(i)];
    p.rgb8[size_t(i)] = uint8_t((v << 2) | (v >> 4));
  }
  int per_row = (crtc_.r[9] & 0x1F) + 1;
  if (crtc_.r[9] & 0x80) per_row *= 2;
  p.rows = (p.lines + per_row - 1) / per_row;
  const bool graphics = gc_.r[6] & 0x01;
  const bool c256 = gc_.r[5] & 0x40;
  p.width = c256 ? (crtc_.r[1] + 1) * 4 : 320;
  if (!graphics || !c256 || p.rows <= 0) {
    if (p.rows <= 0) p.rows = 1;
    p.width = 320;
    p.pixels.assign(size_t(p.rows) * p.width, 0);
    return;
  }
  p.pixels.resize(size_t(p.rows) * p.width);
  const uint32_t pitch = uint32_t(crtc_.r[0x13]) * 2;
  // The addressing mode once a picture, not once a pixel: the counter's address is
  // (counter << shift) | (bit `wrap_bit` of the counter, moved to bit 0, in word mode).
  const bool dword = crtc_.r[0x14] & 0x40;
  const bool word = !dword && !(crtc_.r[0x17] & 0x40);
  const int shift = dword ? 2 : word ? 1 : 0;
  const int wrap_bit = (crtc_.r[0x17] & 0x20) ? 15 : 13;
  const int groups = p.width / 4, rest = p.width % 4;
  uint8_t* out = p.pixels.data();
  auto address = [&](uint32_t c) {
    uint32_t a = c << shift;
    if (word) a |= (c >> wrap_bit) & 1;
    return uint16_t(a);
  };
  const uint32_t* words = mem_.words();
  for (int r = 0; r < p.rows; ++r) {
    uint32_t c = latched_start_ + uint32_t(r) * pitch;
    // Byte mode without a wrap: the row is consecutive words, their bytes the pixels in order.
    if (shift == 0 && (c & 0xFFFF) + uint32_t(groups) + (rest ? 1 : 0) <= 0x10000) {
      std::memcpy(out, words + (c & 0xFFFF), size_t(p.width));
      out += p.width;
      continue;
    }
    // Four pixels a word: the planes' bytes in order (plane p is byte p of the word).
    for (int g = 0; g < groups; ++g, ++c, out += 4) {
      const uint32_t w = mem_.word(address(c));
      std::memcpy(out, &w, 4);
    }
    if (rest) {
      const uint32_t w = mem_.word(address(c));
      for (int k = 0; k < rest; ++k) *out++ = uint8_t(w >> (8 * k));
    }
  }
  if (dac_.pel_mask != 0xFF)
    for (uint8_t& px : p.pixels) px &= dac_.pel_mask;
}

}  // namespace pc
