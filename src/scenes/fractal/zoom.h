// The fractal zoom: an endless dive into a turning fractal, two picture levels on screen at
// once and the next one built a piece per frame from a compact code of corrections.
#pragma once

#include <cstdint>

namespace vq {

constexpr int zoom_chunks = 33;

// Planes on screen: coarser, finer, and the one being built.
extern uint8_t *frac1, *frac2, *frac3;
extern uint8_t* bitdata[zoom_chunks];
extern uint16_t datalengths[zoom_chunks];
extern uint16_t csdata;  // chunks of this run that lie in copper

// The whole video memory black, offset 0 shown.
void setupzoompage();
// The chunks of VELQUARY.005 by the lengths in datalengths: in copper while a chunk and its
// spare bytes fit below the ray table's end, on the far heap after; and their release.
void loadchunks();
void freechunks();
void zoom();

}  // namespace vq
