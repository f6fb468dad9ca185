#include "scenes/terrain/surface.h"

namespace vq {

// Not built yet: the scene gives its slot back at once.
void surface() {}

}  // namespace vq
