// The BIOS: the default vectors, the data area at 0040h, and the interrupt routines the
// program relies on: int 8 (tick count, int 1Ch, end of interrupt), int 9 (the keyboard
// byte into the shift flags and the keyboard buffer) and int 10h (mode set, mode query).
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace pc {

class Board;

constexpr FarAddr kBiosInt8{0xF000, 0xFEA5};
constexpr FarAddr kBiosInt9{0xF000, 0xE987};
constexpr FarAddr kBiosInt10{0xF000, 0xF065};
constexpr FarAddr kBiosIret{0xF000, 0xFF53};
constexpr uint32_t kBda = 0x400;

// Power-on: every vector to an IRET except the driver range 78h-7Fh (empty), the BIOS
// routines at 8, 9 and 10h, the data area as after boot (text mode 3, Num Lock on).
void install_bios(Board& m);

// Int 10h function 00h: the VGA loads the mode's registers, memory and palette.
void bios_set_mode(Board& m, uint8_t mode);

}  // namespace pc
