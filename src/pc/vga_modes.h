// The VGA BIOS's register tables of the two modes the program uses (03h text, 13h 256
// colours) and the default palette that a mode set loads into the DAC.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

struct VgaModeTable {
  uint8_t misc;
  uint8_t seq[5];
  uint8_t crtc[25];
  uint8_t gc[9];
  uint8_t ac[21];
};

// Mode 13h for 13h, the text mode 03h for anything else.
const VgaModeTable& vga_mode_table(uint8_t mode);
void vga_default_palette(std::array<uint8_t, 768>& dac);
// The text mode's: the 64 colours of six bits (red, green, blue at two thirds, then at one
// third), which its palette registers pick from; the rest black.
void vga_text_palette(std::array<uint8_t, 768>& dac);

}  // namespace pc
