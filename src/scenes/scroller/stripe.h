// Font cells to tiles, and a stripe of twelve cells compiled into the runs that show fire.
#pragma once

#include <cstdint>

namespace vq::scroller {

// 40h for '.', 0 for ' ', FFh for a solid cell.
uint8_t striptype(uint8_t c);

// The tile a font cell shows: 12 for '.', 13 for ' ', 0 to 8 for '1' to '9', 9 to 11 for
// 'A' to 'C' (other characters give whatever the same subtraction gives).
uint8_t tileof(uint8_t ch);

// Twelve font cells (cells 3 to 14 of a line) into one 31-byte column record: the run count,
// then per run the screen step, the doubled flame step, the flame rows and the OR value.
// Which cells may burn follows relspeed. A record holds five runs: a stripe that would need
// a sixth keeps its tiles from there on.
void compilemask(const uint8_t* stripe, uint8_t* res);

}  // namespace vq::scroller
