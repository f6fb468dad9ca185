// The scroller's own register work and its two drawing loops.
#pragma once

#include <cstdint>

namespace vq::scroller {

void setpalette();            // all 256 colours of rgb to the DAC at once
void xoffset(uint16_t xoff);  // display start, both bytes with interrupts off
void setlogwidth(int w);      // logical line length in pixels

// The fire through the 80 drawn column records of the flame block, into the page whose
// display start is base: plane pairs 0-1 and 2-3, 2 x 2 pixels a flame cell.
void drawflame(const uint8_t* flamme, uint16_t base);

// One 16-pixel text column (the 15 cells of a font line, tiles from the block at tiles)
// just right of the 80 visible byte columns of the page at base.
void drawcolumn(const uint8_t* tiles, const uint8_t* line, uint16_t base);

}  // namespace vq::scroller
