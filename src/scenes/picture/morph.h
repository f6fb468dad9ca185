#pragma once

#include <cstdint>

#include "machine/datafile.h"

namespace vq {

// The point-cloud morph, first scene: ends 21,000 units after musicstart.
void morph();

namespace morphing {

// One picture of `number` records (x, y, colour) from fp into ptr.
void loaddata(uint8_t* ptr, datafile_C& fp, uint16_t number);
// Positions from one picture of raw records (x, y, colour); steps stay 0.
void makefirst(uint8_t* x, uint8_t* y, uint8_t* f, const uint8_t* raw, uint16_t pix);
// Steps that bring every point to the centre of its place in raw after `steps` advances.
void finddiff(uint8_t* x, uint8_t* y, uint8_t* f, const uint8_t* raw, uint16_t pix, int16_t steps);
// Steps per transition for a speed figure: half of it, 1 to 96.
int16_t stepcount(int16_t relspeed);

}  // namespace morphing
}  // namespace vq
