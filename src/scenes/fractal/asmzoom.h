// The zoom's inner loop: one frame of two picture levels, turned and scaled, into a page of
// 120 rows. It takes its inputs from the variables below, which drawzoom sets just before.
#pragma once

#include <cstdint>

namespace vq {

// Planes of 192 rows of 256 bytes; rows 192 to 255 read as colour 0.
extern const uint8_t* farfrac1;  // finer level
extern const uint8_t* farfrac2;  // coarser level
extern const uint8_t* fartwist;  // row-range table: k * 184 + p * 92 + t * 2 -> (a, b)
extern uint16_t fartune;         // table index t, 0..45
extern uint16_t farvram;         // segment of the page drawn into
extern uint16_t shx, shy, sdx, sdy, khx, khy, kdx, kdy;
extern uint16_t topx, topy, lines;  // pass scratch: start of the byte column, columns left

// Six passes over the byte columns; leaves the Map Mask at 0x0C.
void asmzoom();

}  // namespace vq
