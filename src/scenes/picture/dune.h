#pragma once

#include <cstdint>

namespace vq {

// The plasma relief, seventh scene: three fading phases ending 290,000 units after musicstart.
void dune();

namespace relief {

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
// Places the three layers for phase argument count and draws one frame.
void drawall(double count);
// One phase with its fades, until msek units after start (less the time already gone).
void gomorph(int32_t msek, int32_t start);

// The fade term of a frame `now` units into a phase of length msek; `k` is the previous
// frame's term, kept between the fades. Phases shorter than 5 units get 0.
int32_t fadeterm(int32_t now, int32_t msek, int32_t k);

}  // namespace relief
}  // namespace vq
