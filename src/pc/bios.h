// The BIOS: the default vectors, the data area at 0040h, and the interrupt routines the
// program relies on: int 8 (tick count, int 1Ch, end of interrupt), int 9 (the keyboard
// byte into the shift flags and the keyboard buffer) and int 10h (mode set, cursor position,
// teletype output, mode query).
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

// Int 10h function 00h: the VGA loads the mode's registers, memory and palette; the text
// mode's buffer is cleared (spaces in grey on black) and the cursor homed.
void bios_set_mode(Board& m, uint8_t mode);
// The text buffer cleared, the cursor at the top left, the data area's text fields set.
void bios_text_reset(Board& m);
// Int 10h function 02h: the cursor to a row and column (0-24, 0-79) of page 0.
void bios_set_cursor(Board& m, uint8_t row, uint8_t col);
// Int 10h function 0Eh: one character as teletype output, at the cursor, which moves on.
void bios_teletype(Board& m, uint8_t ch);

}  // namespace pc
