// The landscape generator: four random profiles summed along drifting offsets, one map row
// at a time, and the colour of each row from its slopes.
#pragma once

#include <cstdint>

namespace vq {

// The four profiles of 257 values each, 256 values apart inside one 4,096-byte block.
extern uint16_t* ra1;
extern uint16_t* ra2;
extern uint16_t* ra3;
extern uint16_t* ra4;

void makerand(uint16_t* ra);
void recurse(uint16_t* ra, uint16_t pos, uint16_t len);
// Map row no AND 255 of the height map at ptr; pro is the scene's progress.
void makestrip(uint8_t* ptr, int16_t no, float pro);
void colorstrip(const uint8_t* height, uint8_t* color, uint8_t stripe);
void loadsky(uint8_t* sky);

}  // namespace vq
