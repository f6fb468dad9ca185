// Ascending four-byte block copies.
#pragma once

#include <cstdint>

namespace vq {

extern uint8_t* farfrom;
extern uint8_t* farto;

void farmove();            // 64,000 bytes from farfrom to farto
void farmove320();         // 320 bytes from farfrom to farto
void movef32(uint8_t* p);  // 2,480 bytes from p + 62 to p

}  // namespace vq
