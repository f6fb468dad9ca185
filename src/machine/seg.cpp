#include "machine/seg.h"

#include "machine/driverstate.h"
#include "pc/pc.h"

namespace vq {

seg_C::seg_C(int32_t len) {
  seglen = len + 16;
  ptr2 = ptr = static_cast<uint8_t*>(seglen > 0 ? pc::farmalloc(uint32_t(seglen)) : nullptr);
  if (!ptr2) newhandler();
  // The far heap hands out offset 4 of a paragraph; the next paragraph starts 12 bytes on.
  ptr = ptr2 + 12;
}

seg_C::~seg_C() {
  if (ptr2) pc::farfree(ptr2);
}

}  // namespace vq
