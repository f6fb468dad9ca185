// The fire: 40 cells a row, rows 0 to 103, fed at rows 101 and 102 and rising one update at a
// time; shown at 2 x 2 pixels a cell.
#pragma once

#include <cstdint>

namespace vq::scroller {

// One step over cells 0 to 4079, each from the cells below it as they were before the step.
// dec_it picks which columns of each four lose one more before the shift.
void updateflame(uint8_t* f, uint8_t dec_it);

// Fuel for row 101 and the first two cells of row 102, in pairs from randtab; zeros when
// fuel is false, so the fire dies down.
void seedflame(uint8_t* f, const uint8_t* randtab, uint8_t frame_byte, bool fuel);

}  // namespace vq::scroller
