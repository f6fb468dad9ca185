#include "scenes/fractal/ifs.h"

namespace vq {

// Not built yet: the scene gives its slot back at once.
void ifs() {}

}  // namespace vq
