// The voxel renderer's ray table. While no landscape is cast the fractal zoom borrows the
// same bytes as a work area for its compressed data.
#pragma once

#include <cstdint>

namespace vq {

constexpr uint32_t copper_size = 36896;  // 128 rays x 96 steps x 3 bytes, plus fetch slack

extern uint8_t copper[copper_size];
extern uint8_t* const copper_32;  // its far address, as the scenes pass it around

}  // namespace vq
