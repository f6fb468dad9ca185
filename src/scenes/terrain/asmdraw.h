// The terrain renderer's inner loops: window rows and columns copied from the tiled world,
// and one screen row sampled from a window. They take their inputs from the variables
// below, set by the caller just before each call.
#pragma once

#include <cstdint>

namespace vq {

// Offset in the world file of each tile's top-left cell; 528 reserved, 256 used.
extern uint16_t SWAPT[528];
extern uint16_t* sw_ptr;  // its far address, as the renderer exports it

// hswap / vswap: world cells into a camera window.
extern const uint8_t* MAPSEG;  // the world file: tile map, then the tile store
extern uint8_t* WINSEG;        // the window, (y mod 256) x 256 + (x mod 256)
extern uint16_t SWX, SWY;      // world column and row of the first cell, in cells

// The 256 cells (SWX.., SWY) into window row SWY mod 256, wrapping along the row.
void hswap();
// The 256 cells (SWX, SWY..) into window column SWX mod 256, wrapping down the column.
void vswap();

// draw80: one screen row in the planes the Map Mask selects.
extern const uint8_t* DRWIN;  // the window sampled
extern uint16_t DRU, DRV;     // 8.8 window position of byte column 39
extern uint16_t DRDU, DRDV;   // step per byte column
extern uint16_t DRSEG;        // segment of the video page
extern uint16_t DROFF;        // offset of byte column 39 of the row; left at the next row's

void draw80();
// The 80 samples draw80 stores, in column order, into out[0], out[stride], ...; video memory
// untouched.
void sample80(uint8_t* out, int stride = 1);
// The samples of a row in all four planes, plane k's from (u[k], v[k]) by (du, dv), as 80
// video words: byte k of word b is plane k's sample b.
void sample80x4(uint32_t* out, const uint16_t (&u)[4], const uint16_t (&v)[4], uint16_t du,
                uint16_t dv);

}  // namespace vq
