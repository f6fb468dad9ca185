// One far memory block with a paragraph-aligned usable start.
#pragma once

#include <cstdint>

namespace vq {

class seg_C {
 public:
  explicit seg_C(int32_t len);
  ~seg_C();
  seg_C(const seg_C&) = delete;
  seg_C& operator=(const seg_C&) = delete;

  uint8_t* ptr2 = nullptr;  // the block as the far heap returned it
  int32_t seglen = 0;       // request + 16
  uint8_t* ptr = nullptr;   // usable start, on a paragraph boundary
};

}  // namespace vq
