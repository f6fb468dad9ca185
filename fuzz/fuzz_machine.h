// One emulated PC for a fuzz target's whole run, attached to the fuzzing thread, in the
// unchained mode the scenes draw in.
#pragma once

#include "pc/machine.h"
#include "pc/pc.h"
#include "video/xgraf.h"

namespace vqfuzz {

inline pc::Machine& machine() {
  static pc::Machine* m = [] {
    pc::MachineConfig c;
    auto* pc_ = new pc::Machine(c);
    pc::attach(pc_);
    vq::modex(0);
    return pc_;
  }();
  return *m;
}

// Input bytes read in order; past the end every byte is 0.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t u16() { return uint16_t(byte() | byte() << 8); }
  uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
  // The next n bytes, zero-filled past the end.
  void take(uint8_t* to, size_t n) {
    for (size_t i = 0; i < n; ++i) to[i] = byte();
  }
  size_t left() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_, at_ = 0;
};

}  // namespace vqfuzz
