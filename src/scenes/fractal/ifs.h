// The fractal tree: one to ten trunks from the screen's centre, each forking in two eight
// levels deep, spinning and lifting off a background that it shadows.
#pragma once

#include <cstdint>

namespace vq {

void ifs();

namespace ifstree {

// Per-level branch parameters, set by setparameters for the frame.
extern int16_t lbend[7], rbend[7];  // child directions, 1/256 turn
extern uint16_t lfac[7], rfac[7];   // child lengths, fractions of 65,536
extern float sizefac, async, rfac1, rfac2;
extern int16_t number;   // trunks, 1 to 10
extern int16_t* sintab;  // 256 entries: sin * 256
extern int16_t* costab;
// The spin's angle offset and its change per frame; carried from one pass to the next.
extern float dv, ddv;

// Rows of the opened background at progress pro.
int16_t turn(float pro);
// The background squeezed to `number` rows, centred, into rows 0 to 199 of `to`.
void scale(const uint8_t* ptr, uint8_t* to, int number);
void setparameters(float pro);
// One branch and, below level 7, its two subtrees, depth first, left before right.
void drawifs(uint16_t xp, uint16_t yp, int vin, uint16_t leng, int level);
// The `number` trunks of a frame, evenly spaced from the spin angle v, each a tree.
void drawtrunks(int height, uint16_t slen, float v);
void drawpage(const uint8_t* orig);
// Fills the direction tables.
void maketables(int16_t* sin_out, int16_t* cos_out);

}  // namespace ifstree
}  // namespace vq
