// The timer chip (8253/8254), channel 0: mode and access from port 43h, the divisor through
// port 40h (low byte, high byte or both, as the access mode says; 0 means 65536), counting
// the 1,193,182 Hz input. Its output is IRQ 0, once per divisor's worth of input clocks.
// Nothing in the system reads the count back, so reads are not modelled (they see FFh).
#pragma once

#include <cstdint>
#include <functional>

#include "pc/ports.h"

namespace pc {

constexpr uint32_t kPitInputHz = 1193182;
// Nanoseconds from a divisor's start to its pulse k: k * divisor input clocks, truncated.
uint64_t pulse_ns(uint64_t k, uint32_t divisor);

class Pit : public PortDevice {
 public:
  void attach(PortBus& bus) { bus.map(0x40, 0x43, this); }

  uint32_t divisor() const { return div_; }
  // Machine time of the next output pulse (asked at every check point: kept, not worked out).
  uint64_t next_tick_time() const { return next_ns_; }
  // That pulse happened.
  void tick() {
    ++count_;
    next_ns_ = pulse_time(count_ + 1);
  }

  // Called when a new divisor starts counting.
  std::function<void()> on_program;

  uint8_t in(uint16_t, uint64_t) override { return 0xFF; }
  void out(uint16_t port, uint8_t v, uint64_t t_ns) override;

 private:
  void program(uint16_t d, uint64_t t_ns);
  // Machine time of pulse `k` of the divisor now counting.
  uint64_t pulse_time(uint64_t k) const;

  uint32_t div_ = 65536;
  uint64_t base_ns_ = 0, count_ = 0;  // the divisor counts from base_ns_; count_ pulses since
  uint64_t next_ns_ = pulse_time(1);
  uint8_t mode_ = 0x36, low_ = 0;
  bool have_low_ = false;
};

}  // namespace pc
