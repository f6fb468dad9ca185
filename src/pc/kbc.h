// The keyboard controller: port 60h holds the last byte the keyboard sent, and each byte
// raises IRQ 1. Bytes wait in a queue by machine time; one is handed over only once the
// previous one has been taken (its IRQ no longer pending or in service), a millisecond apart.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "pc/ports.h"

namespace pc {

class Kbc : public PortDevice {
 public:
  static constexpr uint64_t kByteGapNs = 1000000;

  void attach(PortBus& bus) {
    bus.map(0x60, 0x61, this);
    bus.map(0x64, 0x64, this);
  }

  // A byte at machine time `t_ns`.
  void schedule(uint64_t t_ns, uint8_t byte) { queue_.emplace(t_ns, byte); }
  // A byte typed now: after every byte already queued.
  void post(uint64_t now_ns, uint8_t byte);
  // A byte for the moment the song clock reaches `units`.
  void schedule_song(int64_t units, uint8_t byte) { song_.emplace(units, byte); }
  // The song clock now reads `song`: bytes due by it are queued from `t_ns` on. True when
  // something was queued.
  bool release_song(int64_t song, uint64_t t_ns);

  // Machine time of the next queued byte.
  std::optional<uint64_t> next_time() const {
    if (queue_.empty()) return std::nullopt;
    return queue_.begin()->first;
  }
  // The byte due at `t_ns` reaches port 60h, unless the previous one is still not taken
  // (`busy`); then it waits a gap. True when it arrived (IRQ 1 is to be raised).
  bool arrive(uint64_t t_ns, bool busy);

  uint8_t in(uint16_t port, uint64_t) override;
  void out(uint16_t, uint8_t, uint64_t) override {}

 private:
  uint8_t port60_ = 0;
  std::multimap<uint64_t, uint8_t> queue_;  // by machine time
  std::multimap<int64_t, uint8_t> song_;    // by song clock units
};

}  // namespace pc
