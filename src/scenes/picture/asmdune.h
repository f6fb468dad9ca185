// The relief's inner loops: combine three layers of the height map into one field, then
// shade it onto the mode 13h screen. Inputs are the module's public variables.
#pragma once

#include <cstdint>

namespace vq::asmdune {

extern uint8_t* dune_map;     // 400 rows x 512 heights
extern uint8_t* dune_buffer;  // 202 rows x 324 combined heights
extern uint8_t* dune_light;   // shade of [height * 256 + height two pixels to the left]
extern uint16_t dunepl1, dunepl2, dunepl3;  // layer offsets: row * 512 + column
extern uint16_t duneplus;                   // fade term k in both bytes (k * 257)

// dune_buffer = the highest of the three layers, read from map row 64 on.
void makeplasma();
// Shades rows 0 to 199 of dune_buffer onto the screen, adding duneplus to every pair.
void drawrelieff();

}  // namespace vq::asmdune
