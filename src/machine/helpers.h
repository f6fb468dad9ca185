// Shared numeric helpers and the program's random numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A page's engine puts optimized code in place only at a call: a loop in a function entered
// once runs as first compiled to its end. Work done every frame is kept a call of its own
// there, exported so that the page's linker does not inline it into its one caller.
#if defined(__wasm__)
#define VQ_FRAME_CALL(name) __attribute__((noinline, export_name(name)))
#else
#define VQ_FRAME_CALL(name)
#endif

// For a loop whose trips are mostly few: clang would make it vector code with a long set-up
// and lane-by-lane stores, which a page runs slower than the plain loop.
#if defined(__clang__)
#define VQ_PLAIN_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#else
#define VQ_PLAIN_LOOP
#endif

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
