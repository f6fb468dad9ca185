// The attribute controller: writes to 3C0h alternate between index and data.
#include "pc/vga_registers.h"

namespace pc {

void VgaAttribute::write(uint8_t v) {
  if (!flip)
    index = v;
  else if ((index & 0x1F) < r.size())
    r[index & 0x1F] = v;
  flip = !flip;
}

}  // namespace pc
