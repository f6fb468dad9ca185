// The graphics controller: every register takes part in the planes' write path (set/reset,
// logical operation, read map, mode, bit mask) or the scan-out (miscellaneous).
#include "pc/vga_registers.h"

namespace pc {

uint8_t VgaGraphics::write(uint8_t v) {
  if (index >= r.size()) return kVgaNoEffect;
  r[index] = v;
  return kVgaMemory;
}

}  // namespace pc
