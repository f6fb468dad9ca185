// One frame of the fractal zoom: the frame number turned into start points and steps, and
// the row-range table that says which rows of each column show the finer level.
#pragma once

#include <cstdint>

namespace vq {

constexpr int skr_size = 14736;  // 80 byte columns x 2 x 46 entries x 2 bytes, and slack
constexpr int skr_used = 14720;
extern uint8_t SKR[skr_size];

extern uint16_t zoomvramptr;  // segment of the page the next frame goes into

// Fills SKR from the bytes of a table, in order; entries are clamped so 0 <= a <= b <= 120.
void loadtwist(const uint8_t* bytes);

// Frame n (0..1583) of the coarser and finer planes into the page of zoomvramptr.
void drawzoom(const uint8_t* coarser, const uint8_t* finer, int n);

}  // namespace vq
