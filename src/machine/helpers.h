// Shared numeric helpers and the program's random numbers.
#pragma once

#include <cstdint>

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

// The program's generator: 0 to 32767, the same sequence for the same seed everywhere.
int rand();
void srand(unsigned seed);
int random(int num);
void randomize();

}  // namespace vq
