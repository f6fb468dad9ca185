#include "scenes/voxel/eye.h"

namespace vq {

// Not built yet: the scene gives its slot back at once.
void eye() {}

}  // namespace vq
