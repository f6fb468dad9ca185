#include "scenes/scroller/flamscrl.h"

namespace vq {

// Not built yet: the scene gives its slot back at once.
void flamscrl() {}

}  // namespace vq
