#include "pc/picture.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {
// Eight bytes a step in four independent lanes, so the multiplies overlap; then the lanes,
// the tail and the sizes folded together.
constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
uint64_t mix(uint64_t h, uint64_t w) {
  h = (h ^ w) * kMul;
  return h ^ (h >> 29);
}
uint64_t word_at(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
uint64_t hash_bytes(const uint8_t* p, size_t n, uint64_t seed) {
  // Lanes in named locals, so that they stay in registers.
  uint64_t l0 = seed, l1 = seed ^ 1, l2 = seed ^ 2, l3 = seed ^ 3;
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {  // bijective in each word: a changed word changes its lane
    l0 = (l0 ^ word_at(p + i)) * kMul;
    l1 = (l1 ^ word_at(p + i + 8)) * kMul;
    l2 = (l2 ^ word_at(p + i + 16)) * kMul;
    l3 = (l3 ^ word_at(p + i + 24)) * kMul;
  }
  uint64_t h = mix(mix(mix(mix(seed, l0), l1), l2), l3);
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
  if (rows <= 0) return out;
  for (int y = 0; y < lines; ++y) {
    const int r = std::min(rows - 1, int(int64_t(y) * rows / lines));
    const uint8_t* src = &pixels[size_t(r) * width];
    uint8_t* dst = &out[size_t(y) * width * 3];
    for (int x = 0; x < width; ++x) std::memcpy(dst + x * 3, &rgb8[src[x] * 3], 3);
  }
  return out;
}

}  // namespace pc
