// Page-relative pixel access: display start, block fills, single pixels and DAC entries.
#pragma once

#include <cstdint>

namespace vq {

class vx_C {
 public:
  uint16_t offset = 0;  // display start last written by setoffset

  void setoffset(uint16_t newoffset);
  void frame();
  void writepixel(uint16_t pos, uint8_t plane, uint8_t color);
  uint8_t getpixel(uint16_t x, uint16_t y);
  void setrgb(uint8_t color, uint8_t red, uint8_t green, uint8_t blue);
  void blockfill(uint16_t start, uint16_t end, uint8_t data);
};

extern vx_C vx;

}  // namespace vq
