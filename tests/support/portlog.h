// Test support: the port writes a piece of code makes, and the register writes they amount
// to at the index/data port pairs of the VGA.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "pc/machine.h"

namespace vqtest {

struct PortWrite {
  uint16_t port;
  uint8_t value;
  bool operator==(const PortWrite&) const = default;
};

// Records the writes to ports lo to hi (by default the VGA's), so that the tick interrupt's
// end-of-interrupt writes stay out of the way.
class PortLog {
 public:
  explicit PortLog(pc::Machine& m, uint16_t lo = 0x3C0, uint16_t hi = 0x3DF) : m_(m) {
    m_.on_port_write = [this, lo, hi](uint16_t p, uint8_t v) {
      if (p >= lo && p <= hi) writes.push_back({p, v});
    };
  }
  ~PortLog() { m_.on_port_write = nullptr; }
  PortLog(const PortLog&) = delete;
  PortLog& operator=(const PortLog&) = delete;

  // (index, value) for every write to the data port, with the index last written to the
  // index port (CRTC 3D4h/3D5h, sequencer 3C4h/3C5h, graphics controller 3CEh/3CFh).
  std::vector<std::pair<int, int>> regs(uint16_t index_port) const {
    std::vector<std::pair<int, int>> r;
    int idx = -1;
    for (const PortWrite& w : writes) {
      if (w.port == index_port) idx = w.value;
      if (w.port == index_port + 1) r.push_back({idx, w.value});
    }
    return r;
  }
  int count(uint16_t port) const {
    int n = 0;
    for (const PortWrite& w : writes) n += w.port == port;
    return n;
  }
  void clear() { writes.clear(); }

  std::vector<PortWrite> writes;

 private:
  pc::Machine& m_;
};

}  // namespace vqtest
