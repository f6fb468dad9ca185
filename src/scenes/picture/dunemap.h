// The relief's map and palettes: the height map filled from its pictures, the shading
// table, and the three gradients.
#pragma once

#include <cstdint>

namespace vq::relief {

// VELQUARY.019 into rgb, without touching the DAC.
void setrgbdefault();
// Gradient no (0 to 2) of rgb into DAC entries 64 to 127; entries 0 to 63 black first for 0.
void setpal(int no);
// The shading table: [a * 256 + b] for a pixel of height a with b two pixels to its left.
void fixlight(uint8_t* ptr);
// Inverts every height of the 400 x 512 map.
void flip(uint8_t* data);
// Fills the map from a 256 x 200 height picture: sym 0 tiles it, 1 mirrors it.
void loadplasma(uint8_t* ptr, const char* filnavn, int sym);

}  // namespace vq::relief
