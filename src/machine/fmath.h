// The program's own sine, cosine and power: plain IEEE double arithmetic in a fixed order,
// no C library and no fused multiply-add, so a run's pictures are the same bits with glibc,
// musl or in a browser. Within an ulp or two of the exact values.
#pragma once

namespace vq {

double sin(double x);
double cos(double x);
double pow(double x, double y);
double log(double x);
double exp(double x);

// The single-precision forms the scenes call with floats: the double result, rounded.
inline float sin(float x) {
  return float(vq::sin(double(x)));
}
inline float cos(float x) {
  return float(vq::cos(double(x)));
}
inline float pow(float x, float y) {
  return float(vq::pow(double(x), double(y)));
}

}  // namespace vq
