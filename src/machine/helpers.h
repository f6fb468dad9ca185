// Shared numeric helpers and the program's random numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vq {

inline int abs(int n) {
  return n < 0 ? -n : n;
}

template <class T>
T max(T a, T b) {
  return a > b ? a : b;
}
template <class T>
T min(T a, T b) {
  return a < b ? a : b;
}
template <class T>
void fit(T lo, T& v, T hi) {
  v = max(lo, v);
  v = min(v, hi);
}

// Whether n bytes agree, read eight at a time.
inline bool same_bytes_wide(const uint8_t* a, const uint8_t* b, size_t n) {
  uint64_t diff = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    diff |= x ^ y;
  }
  for (; i < n; ++i) diff |= uint64_t(a[i] ^ b[i]);
  return diff == 0;
}
// The same, for tables checked every frame: a page's C library compares byte by byte.
inline bool same_bytes(const uint8_t* a, const uint8_t* b, size_t n) {
#if defined(__wasm__)
  return same_bytes_wide(a, b, n);
#else
  return std::memcmp(a, b, n) == 0;
#endif
}

// The program's generator: 0 to 32767, the same sequence for the same seed everywhere.
int rand();
void srand(unsigned seed);
int random(int num);
void randomize();

}  // namespace vq
