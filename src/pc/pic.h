// The interrupt controller (8259A, master only): request, in-service and mask registers,
// fixed priority (IRQ 0 highest), end of interrupt through port 20h.
#pragma once

#include <cstdint>

#include "pc/ports.h"

namespace pc {

class Pic : public PortDevice {
 public:
  void attach(PortBus& bus) { bus.map(0x20, 0x21, this); }

  void raise(int irq) { irr_ |= uint8_t(1 << irq); }
  void lower(int irq) { irr_ &= uint8_t(~(1 << irq)); }
  // The request the CPU takes next, or -1: the highest-priority unmasked request, as long as
  // no request of the same or a higher priority is in service.
  int next() const;
  // The CPU takes `irq`: in service from now until its end of interrupt.
  void begin(int irq) { isr_ |= uint8_t(1 << irq); }

  uint8_t irr() const { return irr_; }
  uint8_t isr() const { return isr_; }
  uint8_t imr() const { return imr_; }

  uint8_t in(uint16_t port, uint64_t) override { return port == 0x20 ? irr_ : imr_; }
  void out(uint16_t port, uint8_t v, uint64_t) override;

 private:
  uint8_t irr_ = 0, isr_ = 0, imr_ = 0xFC;  // only the timer and the keyboard unmasked
};

}  // namespace pc
