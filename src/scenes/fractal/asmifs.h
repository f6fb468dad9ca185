// The fractal tree's inner loops: one branch into the 256 x 256 drawing plane, and the row
// copies and clears that move the plane about. Inputs are the module's public variables,
// set by the scene just before each call.
#pragma once

#include <cstdint>

namespace vq::asmifs {

// The drawing plane: 256 rows of 256 bytes, every address a wrapping 16-bit offset.
extern uint8_t* segptr;

extern uint16_t ifsx, ifsy;   // 8.8 start point; after a branch, the point after its end
extern int16_t ifsdx, ifsdy;  // 8.8 step
extern uint16_t ifslen;       // 8.8 length: its high byte counts the points
extern uint8_t ifslev;        // level 0..7: colour 128 + level, level 7 single pixels
extern uint16_t skheight;     // shadow offset h * 257: h rows down, h columns right
extern uint8_t* writepage32;  // where blanker starts clearing

// One branch into segptr, each point in colour and its shadow ORed with 40h.
void asmifs();
// `rows` rows of 256 bytes from writepage32 on set to 0. These two stay off the machine and
// never throw: the scene calls them row by row, and a call that may throw costs more in a page.
void blanker(uint16_t rows) noexcept;
// 256 bytes from `from` to `to`.
void onestrip(const uint8_t* from, uint8_t* to) noexcept;
// Rows 0 to 199 of `plane` to the mode 13h screen, 32 pixels in from its left edge.
void drawpage32(const uint8_t* plane);

}  // namespace vq::asmifs
