// The DAC: each index steps on after its third component.
#include "pc/vga_registers.h"

namespace pc {

void VgaDac::write(uint8_t v) {
  rgb[write_index * 3 + write_comp] = v & 63;
  if (++write_comp == 3) {
    write_comp = 0;
    ++write_index;
  }
}

uint8_t VgaDac::read() {
  const uint8_t v = rgb[read_index * 3 + read_comp];
  if (++read_comp == 3) {
    read_comp = 0;
    ++read_index;
  }
  return v;
}

}  // namespace pc
