// The CRT controller: its horizontal and vertical registers give the timing. While the
// protect bit (11h bit 7) is set, registers 0-7 keep their values, except the line
// compare's bit 8 in 07h.
#include "pc/vga_registers.h"

namespace pc {

uint8_t VgaCrtc::write(uint8_t v) {
  if (index >= r.size()) return kVgaNoEffect;
  if (index <= 7 && (r[0x11] & 0x80)) {
    if (index == 7) r[7] = uint8_t((r[7] & ~0x10) | (v & 0x10));
    return kVgaNoEffect;
  }
  r[index] = v;
  switch (index) {
    case 0x00:  // horizontal total
    case 0x01:  // horizontal display end
    case 0x06:  // vertical total
    case 0x07:  // overflow
    case 0x10:  // vertical retrace start
    case 0x11:  // vertical retrace end
    case 0x12:  // vertical display end
      return kVgaTiming;
    default:
      return kVgaNoEffect;
  }
}

}  // namespace pc
