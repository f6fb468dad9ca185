#include "scenes/voxel/voxel.h"

namespace vq {

// Not built yet: the scene gives its slot back at once.
void voxel() {}

}  // namespace vq
