// Scan-out: at each retrace start the picture is composed from video memory at the latched
// start address with the current registers, and its colours from the DAC.
#include "pc/vga.h"

namespace pc {

uint32_t Vga::scan_address(uint32_t c) const {
  if (crtc_[0x14] & 0x40) return (c << 2) & 0xFFFF;
  if (!(crtc_[0x17] & 0x40)) {
    const int bit = (crtc_[0x17] & 0x20) ? 15 : 13;
    return ((c << 1) | ((c >> bit) & 1)) & 0xFFFF;
  }
  return c & 0xFFFF;
}

Picture Vga::compose() const {
  Picture p;
  p.start = latched_start_;
  p.lines = int(timing_.display_lines);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) {
      const uint8_t v = dac_[i * 3 + c];
      p.rgb8[i * 3 + c] = uint8_t((v << 2) | (v >> 4));
    }
  int per_row = (crtc_[9] & 0x1F) + 1;
  if (crtc_[9] & 0x80) per_row *= 2;
  p.rows = (p.lines + per_row - 1) / per_row;
  const bool graphics = gc_[6] & 0x01;
  const bool c256 = gc_[5] & 0x40;
  p.width = c256 ? (crtc_[1] + 1) * 4 : 320;
  if (!graphics || !c256 || p.rows <= 0) {
    p.text = !graphics;
    if (p.rows <= 0) p.rows = 1;
    p.width = 320;
    p.pixels.assign(size_t(p.rows) * p.width, 0);
    return p;
  }
  p.pixels.resize(size_t(p.rows) * p.width);
  const uint32_t pitch = uint32_t(crtc_[0x13]) * 2;
  uint8_t* out = p.pixels.data();
  for (int r = 0; r < p.rows; ++r) {
    const uint32_t row = latched_start_ + uint32_t(r) * pitch;
    for (int x = 0; x < p.width; x += 4) {
      const uint32_t word = mem_.word(uint16_t(scan_address(row + uint32_t(x >> 2))));
      for (int k = 0; k < 4 && x + k < p.width; ++k)
        *out++ = uint8_t(word >> (8 * k)) & pel_mask_;
    }
  }
  return p;
}

}  // namespace pc
