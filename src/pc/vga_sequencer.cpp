// The sequencer: the map mask (2) and memory mode (4) feed the planes' write path, the
// clocking mode (1) the timing; a new dot clock or character width restarts the frames.
#include "pc/vga_registers.h"

namespace pc {

uint8_t VgaSequencer::write(uint8_t v) {
  if (index >= r.size()) return kVgaNoEffect;
  const uint8_t old = r[index];
  r[index] = v;
  if (index != 1) return kVgaMemory;
  return uint8_t(kVgaMemory | kVgaTiming | ((old ^ v) & 0x09 ? kVgaRestart : 0));
}

}  // namespace pc
