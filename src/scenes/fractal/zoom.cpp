#include "scenes/fractal/zoom.h"

namespace vq {

// Not built yet: the scene gives its slot back at once.
void zoom() {}

}  // namespace vq
