// The morph's inner loops: advance every point and plot it off-screen, then show the window.
// Inputs are the module's public variables, set by the scene before the first call.
#pragma once

#include <cstdint>

namespace vq::asmorph {

extern uint8_t* mobuffer;  // 256 x 256 off-screen picture, row y at byte 256 * y
extern uint8_t* mo192;     // x, y, colour areas at + 0, + 64 KiB, + 128 KiB
extern uint16_t pixies;    // points; 0 counts as 65,536

// Clears rows 0 to 199 of mobuffer, adds every point's steps, plots its colour.
void gomorph();
// Copies rows 0 to 199 of mobuffer to mode 13h columns 32 to 287.
void drawmorph();

}  // namespace vq::asmorph
