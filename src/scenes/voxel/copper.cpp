/*
 * Static storage that both names of the ray table refer to.
 */
#include "scenes/voxel/copper.h"

namespace vq {

uint8_t copper[copper_size];
uint8_t* const copper_32 = copper;

}  // namespace vq
