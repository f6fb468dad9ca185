// The I/O port space: each device registers the ports it answers, and every access goes
// through this table. A port nobody registered reads FFh and ignores writes, as an open bus.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// A device on the I/O bus. `t_ns` is the machine time of the access.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t in(uint16_t port, uint64_t t_ns) = 0;
  virtual void out(uint16_t port, uint8_t v, uint64_t t_ns) = 0;
};

class PortBus {
 public:
  // The PC's devices all sit below 400h.
  static constexpr uint32_t kPorts = 0x400;

  PortBus() { table_.fill(nullptr); }
  // `first` to `last` inclusive now reach `d`; a later registration of a port wins.
  void map(uint16_t first, uint16_t last, PortDevice* d);
  uint8_t in(uint16_t port, uint64_t t_ns) {
    PortDevice* d = port < kPorts ? table_[port] : nullptr;
    return d ? d->in(port, t_ns) : 0xFF;
  }
  void out(uint16_t port, uint8_t v, uint64_t t_ns) {
    if (PortDevice* d = port < kPorts ? table_[port] : nullptr) d->out(port, v, t_ns);
  }

 private:
  std::array<PortDevice*, kPorts> table_;
};

}  // namespace pc
