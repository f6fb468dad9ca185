// The voxel caster: 128 rays marched front to back through the height map into the page,
// the averaged slots between them, and the sky above the landscape. The loops take their
// inputs from the variables below, which the scene sets just before each call.
#pragma once

#include <cstdint>

namespace vq {

// 64 KiB blocks by their aligned start; every index into them is a wrapping 16-bit value.
extern uint8_t* sseg;  // the page: 256 slots of 256 rows, row 0 at the bottom
extern uint8_t* hseg;  // height map, row x 256 + column
extern uint8_t* fseg;  // colour map, same layout
extern uint8_t* lseg;  // projection table: step x 256 + relative height -> page row

extern uint16_t voxpos;  // camera column, 8.8
extern uint16_t voypos;  // camera row (low byte)
extern uint8_t alti;     // camera altitude, taken off every height

// Caster scratch, left as the last cast left it.
extern uint8_t X, Y, TOP, FRACTION, FORRIGECOL;
extern uint16_t TEMPAX;

// Page rows at the bottom of each rendered column that are never drawn.
extern uint8_t LEAP[128];
extern uint8_t* const leapright;

// How far from the page's centre (slot 128, row 128) the frames to come may still look, in
// page pixels; 127 or more: anywhere. The cast, the averages and the sky cover the slots
// within reach and leave the others as they were, which is right as long as the reach never
// grows again while the page is shown.
extern uint8_t reach;

// Between hold_tables(true) and hold_tables(false) the ray table and the projection table must
// not change: the cast takes them at its next call and then no longer compares them with
// what it took, a frame's worth of reads saved.
void hold_tables(bool on);

void asmvox();
void interpolate();
// The sky into the page above each column's sky-start row; `base` is the sky offset of
// slot pair 0, bytes wrapping in the 64 KiB sky.
void asmsky(uint8_t* page, const uint8_t* sky, uint16_t base);

}  // namespace vq
