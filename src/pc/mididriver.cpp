/*
 * Puts the driver's signature in memory and its entry in a vector, with calls handled on the host.
 */
#include "pc/mididriver.h"

#include "pc/board.h"

namespace pc {

void install_midi_driver(Board& m) {
  static const char kSig[] = "ULTRAMID";
  const uint32_t base = uint32_t(kMidiDriverSeg) << 4;
  // The first byte lands at C400h + 103h = C503h; the terminating NUL is left out.
  for (uint32_t i = 0; i < 8; ++i) m.set_mem8(base + 0x103 + i, uint8_t(kSig[i]));
  m.register_at(kMidiDriverEntry, [&m](Regs& r) {
    const uint64_t t = m.now_ns();
    if (m.trace().enabled()) m.trace().midi({t, m.song_units()}, r.ax, r.bx, r.cx, r.dx);
    if (m.midi) m.midi->midi_call(t, r);
  });
  m.set_vector(kMidiDriverVector, kMidiDriverEntry);
}

}  // namespace pc
