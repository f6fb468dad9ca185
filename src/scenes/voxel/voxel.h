// The landscape flight: a generated voxel landscape, hovering, flight, banking, climb and zoom.
#pragma once

#include <cstdint>

namespace vq {

// Map rows generated so far; carried from one run of the scene into the next.
extern uint16_t voypos2;

void voxel();

}  // namespace vq
