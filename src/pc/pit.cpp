#include "pc/pit.h"

namespace pc {

uint64_t pulse_ns(uint64_t k, uint32_t divisor) {
  // In 64 bits while k * divisor fits (a page has no 128-bit division of its own): the
  // whole seconds of input clocks, then what is left of one.
  if (k <= UINT64_MAX / divisor) {
    const uint64_t clocks = k * divisor;
    return clocks / kPitInputHz * 1000000000ull +
           clocks % kPitInputHz * 1000000000ull / kPitInputHz;
  }
  return uint64_t((unsigned __int128)k * divisor * 1000000000ull / kPitInputHz);
}

uint64_t Pit::pulse_time(uint64_t k) const {
  return base_ns_ + pulse_ns(k, div_);
}

void Pit::out(uint16_t port, uint8_t v, uint64_t t_ns) {
  if (port == 0x43) {
    // Channel 0 and not a counter latch: a new mode, the low/high flip-flop reset.
    if ((v >> 6) == 0 && ((v >> 4) & 3) != 0) {
      mode_ = v;
      have_low_ = false;
    }
    return;
  }
  if (port != 0x40) return;
  const uint8_t access = (mode_ >> 4) & 3;
  if (access == 3 && !have_low_) {
    low_ = v;
    have_low_ = true;
    return;
  }
  have_low_ = false;
  // Access 2 sets the high byte alone: 12h gives 1200h.
  const uint16_t d = access == 3 ? uint16_t(low_ | (v << 8)) : access == 1 ? v : uint16_t(v << 8);
  program(d, t_ns);
}

void Pit::program(uint16_t d, uint64_t t_ns) {
  div_ = d ? d : 65536;
  base_ns_ = t_ns;
  count_ = 0;
  next_ns_ = pulse_time(1);
  if (on_program) on_program();
}

}  // namespace pc
