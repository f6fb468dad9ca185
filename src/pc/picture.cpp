#include "pc/picture.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {
// Eight bytes a step in eight independent lanes, so the multiplies overlap; then the lanes,
// the tail and the sizes folded together.
constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
uint64_t mix(uint64_t h, uint64_t w) {
  h = (h ^ w) * kMul;
  return h ^ (h >> 29);
}
uint64_t hash_bytes(const uint8_t* p, size_t n, uint64_t seed) {
  uint64_t lane[8];
  for (int k = 0; k < 8; ++k) lane[k] = seed ^ uint64_t(k);
  size_t i = 0;
  for (; i + 64 <= n; i += 64)
    for (int k = 0; k < 8; ++k) {
      uint64_t w;
      std::memcpy(&w, p + i + 8 * k, 8);
      lane[k] = (lane[k] ^ w) * kMul;  // bijective in w: a changed word changes its lane
    }
  uint64_t h = seed;
  for (const uint64_t l : lane) h = mix(h, l);
  for (; i < n; ++i) h = mix(h, p[i]);
  return mix(h, n);
}
}  // namespace

uint64_t Picture::hash() const {
  uint64_t h = hash_bytes(pixels.data(), pixels.size(), 1469598103934665603ull);
  h = hash_bytes(rgb8.data(), rgb8.size(), h);
  return mix(h, uint64_t(uint16_t(rows)) | uint64_t(uint16_t(lines)) << 16);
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
