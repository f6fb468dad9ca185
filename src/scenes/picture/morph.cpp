#include "scenes/picture/morph.h"

namespace vq {

// Not built yet: the scene gives its slot back at once.
void morph() {}

}  // namespace vq
