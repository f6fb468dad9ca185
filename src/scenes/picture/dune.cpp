#include "scenes/picture/dune.h"

namespace vq {

// Not built yet: the scene gives its slot back at once.
void dune() {}

}  // namespace vq
