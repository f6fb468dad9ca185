#include "pc/pic.h"

namespace pc {

int Pic::next() const {
  for (int i = 0; i < 8; ++i) {
    const uint8_t bit = uint8_t(1 << i);
    if (isr_ & bit) return -1;  // this one, and all below it, wait for its end of interrupt
    if ((irr_ & bit) && !(imr_ & bit)) return i;
  }
  return -1;
}

void Pic::out(uint16_t port, uint8_t v, uint64_t) {
  if (port == 0x21) {
    imr_ = v;
    return;
  }
  if (v == 0x20) {  // non-specific end of interrupt: the highest priority in service
    for (int i = 0; i < 8; ++i)
      if (isr_ & (1 << i)) {
        isr_ &= uint8_t(~(1 << i));
        break;
      }
  } else if ((v & 0xF8) == 0x60) {  // specific end of interrupt
    isr_ &= uint8_t(~(1 << (v & 7)));
  }
}

}  // namespace pc
