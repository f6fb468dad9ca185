// The zoom's delta code on the generator's side: a level is its predecessor's centre with
// every pixel doubled, plus per-pixel deltas in a quadtree of 32 x 32 blocks. Header only,
// so the tests can check it against the program's reader.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace mkdata::zoom {

constexpr int kLevelSide = 192;
using Level = std::vector<uint8_t>;  // pixel (x, y) at y * 192 + x

// The centre 96 x 96 of a level, each pixel made 2 x 2.
inline Level doubled(const Level& l) {
  Level d(kLevelSide * kLevelSide);
  for (int y = 0; y < kLevelSide; ++y)
    for (int x = 0; x < kLevelSide; ++x)
      d[y * kLevelSide + x] = l[(48 + y / 2) * kLevelSide + 48 + x / 2];
  return d;
}

class BitWriter {
 public:
  void bit(bool b) {
    if (mask_ == 0x80) out.push_back(0);
    if (b) out.back() |= mask_;
    mask_ = uint8_t(mask_ == 1 ? 0x80 : mask_ >> 1);
  }
  void field(unsigned v, int bits) {  // least significant bit first
    for (int i = 0; i < bits; ++i) bit((v >> i) & 1);
  }
  void align() { mask_ = 0x80; }
  std::vector<uint8_t> out;

 private:
  uint8_t mask_ = 0x80;
};

// One pixel's delta (never 0: an unchanged pixel has no code).
inline void put_delta(BitWriter& w, uint8_t d) {
  const int s = int8_t(d);
  if (s == 1 || s == -1) {
    w.bit(1);
    w.bit(s == 1);
  } else if (s >= 2 && s <= 9) {
    w.field(2, 2);  // 0 then 1
    w.field(unsigned(s - 2), 3);
  } else if (s >= -8 && s <= -2) {
    w.field(0, 2);
    w.field(unsigned(s + 9), 3);
  } else {
    w.field(0, 5);
    w.field(d, 8);
  }
}

namespace detail {
inline bool any(const Level& delta, int x, int y, int s) {
  for (int j = 0; j < s; ++j)
    for (int i = 0; i < s; ++i)
      if (delta[(y + j) * kLevelSide + x + i]) return true;
  return false;
}
inline void square(BitWriter& w, const Level& delta, int x, int y, int s) {
  const int h = s / 2;
  for (int q = 0; q < 4; ++q) {
    const int qx = x + (q & 1) * h, qy = y + (q >> 1) * h;
    const bool changed = any(delta, qx, qy, h);
    w.bit(changed);
    if (!changed) continue;
    if (s > 2)
      square(w, delta, qx, qy, h);
    else
      put_delta(w, delta[qy * kLevelSide + qx]);
  }
}
}  // namespace detail

// The chunk that adds `delta` (per pixel, modulo 256) to a level: 36 block codes, each
// starting on a byte boundary.
inline std::vector<uint8_t> encode(const Level& delta) {
  BitWriter w;
  for (int no = 0; no < 36; ++no) {
    detail::square(w, delta, (no % 6) * 32, (no / 6) * 32, 32);
    w.align();
  }
  return w.out;
}

inline Level apply(Level l, const Level& delta) {
  for (size_t i = 0; i < l.size(); ++i) l[i] = uint8_t(l[i] + delta[i]);
  return l;
}

}  // namespace mkdata::zoom
