// The VGA's register blocks, each behind its own ports: the sequencer (3C4h/3C5h), the
// graphics controller (3CEh/3CFh), the CRT controller (3D4h/3D5h, 3B4h/3B5h as mono), the
// attribute controller (3C0h/3C1h) and the DAC (3C6h-3C9h). Each keeps its registers and
// says what a write means for the rest of the card; the card acts on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

// What a register write asks of the card.
enum VgaEffect : uint8_t {
  kVgaNoEffect = 0,
  kVgaMemory = 1,   // the planes' write path is derived anew
  kVgaTiming = 2,   // the timing is derived anew (frames restart if it changed)
  kVgaRestart = 4,  // frames restart whether or not the timing changed
};

// An index port and a data port; data at an index past the block reads 0 and is not kept.
template <std::size_t N>
struct VgaIndexed {
  std::array<uint8_t, N> r{};
  uint8_t index = 0;
  uint8_t read() const { return index < N ? r[index] : 0; }
};

struct VgaSequencer : VgaIndexed<8> {
  uint8_t write(uint8_t v);  // VgaEffect bits
  bool chain4() const { return r[4] & 0x08; }
};

struct VgaGraphics : VgaIndexed<9> {
  uint8_t write(uint8_t v);
};

struct VgaCrtc : VgaIndexed<25> {
  uint8_t write(uint8_t v);
  uint16_t start() const { return uint16_t(r[0x0C] << 8 | r[0x0D]); }
};

// One port for index and data in turn (a flip-flop that a read of input status resets), and
// one to read the data.
struct VgaAttribute {
  std::array<uint8_t, 21> r{};
  uint8_t index = 0;
  bool flip = false;  // the next write to 3C0h is data
  void write(uint8_t v);
  uint8_t read() const { return (index & 0x1F) < r.size() ? r[index & 0x1F] : 0; }
};

// The palette, 6 bits a component, written and read a colour at a time (red, green, blue)
// from separate write and read indices, and the pixel mask.
struct VgaDac {
  std::array<uint8_t, 768> rgb{};
  uint8_t write_index = 0, read_index = 0, write_comp = 0, read_comp = 0, pel_mask = 0xFF;
  void set_write_index(uint8_t v) { write_index = v, write_comp = 0; }
  void set_read_index(uint8_t v) { read_index = v, read_comp = 0; }
  void write(uint8_t v);
  uint8_t read();
  // Back to the state after a mode set (the palette is the mode's to load).
  void reset_indices() {
    pel_mask = 0xFF;
    write_index = read_index = 0;
    write_comp = read_comp = 0;
  }
};

}  // namespace pc
