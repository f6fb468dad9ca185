#include "pc/picture.h"

#include <algorithm>
#include <cstring>

namespace pc {

uint64_t Picture::hash() const {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
  for (uint8_t p : pixels) mix(p);
  for (uint8_t c : rgb8) mix(c);
  mix(uint8_t(rows)), mix(uint8_t(rows >> 8)), mix(uint8_t(lines)), mix(uint8_t(lines >> 8));
  return h;
}

std::vector<uint8_t> Picture::scanlines_rgb() const {
  std::vector<uint8_t> out(size_t(width) * lines * 3, 0);
  if (text || rows <= 0) return out;
  for (int y = 0; y < lines; ++y) {
    const int r = std::min(rows - 1, int(int64_t(y) * rows / lines));
    const uint8_t* src = &pixels[size_t(r) * width];
    uint8_t* dst = &out[size_t(y) * width * 3];
    for (int x = 0; x < width; ++x) std::memcpy(dst + x * 3, &rgb8[src[x] * 3], 3);
  }
  return out;
}

}  // namespace pc
