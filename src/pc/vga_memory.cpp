#include "pc/vga_memory.h"

namespace pc {

void VgaMemory::set_plane_byte(int plane, uint16_t off, uint8_t v) {
  const uint32_t m = 0xFFu << (8 * plane);
  mem_[off] = (mem_[off] & ~m) | (uint32_t(v) << (8 * plane));
}

uint32_t VgaMemory::expand4(uint8_t bits) {
  uint32_t r = 0;
  for (int p = 0; p < 4; ++p)
    if (bits & (1 << p)) r |= 0xFFu << (8 * p);
  return r;
}

}  // namespace pc
