/*
 * Storage for the ray table that precalc fills through copper_32.
 */
#include "scenes/voxel/copper.h"

#include "machine/restart.h"

namespace vq {

uint8_t copper[copper_size];
VQ_RESTARTS(copper);
uint8_t* const copper_32 = copper;

}  // namespace vq
