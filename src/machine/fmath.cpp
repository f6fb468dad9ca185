// The classic argument reductions and minimax polynomials (the freely distributable ones every
// C library started from), written out so that each platform does the same operations.
#include "machine/fmath.h"

#include <cstdint>
#include <cstring>

namespace vq {

namespace {

uint64_t bits(double x) {
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}
double from_bits(uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}
uint32_t high_word(double x) {
  return uint32_t(bits(x) >> 32);
}

// x * 2^k for the k these functions produce, exact while the result is normal.
double scale2(double x, int k) {
  if (k > 1023) {
    x *= from_bits(uint64_t(0x7FE) << 52);  // 2^1023
    k -= 1023;
    if (k > 1023) k = 1023;
  } else if (k < -1022) {
    x *= from_bits(uint64_t(0x3FF - 969) << 52);
    k += 969;
    if (k < -1022) k = -1022;
  }
  return x * from_bits(uint64_t(0x3FF + k) << 52);
}

// sin and cos on [-pi/4, pi/4]; x + y is the reduced argument, y its small tail.
double kernel_sin(double x, double y, bool tail) {
  constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                   S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                   S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
  const double z = x * x;
  const double v = z * x;
  const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
  if (!tail) return x + v * (S1 + z * r);
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

double kernel_cos(double x, double y) {
  constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                   C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                   C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
  const double z = x * x;
  const double w = z * z;
  const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
  const double hz = 0.5 * z;
  const double one_minus = 1.0 - hz;
  return one_minus + (((1.0 - one_minus) - hz) + (z * r - x * y));
}

// x - n pi/2 as y0 + y1 with pi/2 in three parts, refined while the subtraction cancels.
// Good for |x| up to about 2^20 pi/2, a sine of a nearby angle up to 2^53, and no use
// beyond; the same on every platform all the same (the program's angles stay far below).
int reduce_pio2(double x, double& y0, double& y1) {
  constexpr double invpio2 = 6.36619772367581382433e-01, pio2_1 = 1.57079632673412561417e+00,
                   pio2_1t = 6.07710050650619224932e-11, pio2_2 = 6.07710050630396597660e-11,
                   pio2_2t = 2.02226624879595063154e-21, pio2_3 = 2.02226624871116645580e-21,
                   pio2_3t = 8.47842766036889956997e-32;
  constexpr double round_shift = 6755399441055744.0;  // 1.5 * 2^52: adding rounds to a whole
  const double fn = (x * invpio2 + round_shift) - round_shift;
  const int n = int(int64_t(fn));
  double r = x - fn * pio2_1;
  double w = fn * pio2_1t;
  y0 = r - w;
  const int ex = int((high_word(x) >> 20) & 0x7FF);
  if (ex - int((high_word(y0) >> 20) & 0x7FF) > 16) {
    double t = r;
    w = fn * pio2_2;
    r = t - w;
    w = fn * pio2_2t - ((t - r) - w);
    y0 = r - w;
    if (ex - int((high_word(y0) >> 20) & 0x7FF) > 49) {
      t = r;
      w = fn * pio2_3;
      r = t - w;
      w = fn * pio2_3t - ((t - r) - w);
      y0 = r - w;
    }
  }
  y1 = (r - y0) - w;
  return n;
}

bool small_angle(double x) {
  return (high_word(x) & 0x7FFFFFFF) <= 0x3FE921FB;  // |x| <= ~pi/4
}
bool not_finite(double x) {
  return (high_word(x) & 0x7FF00000) == 0x7FF00000;
}

}  // namespace

double sin(double x) {
  if (small_angle(x)) return kernel_sin(x, 0.0, false);
  if (not_finite(x)) return x - x;
  double y0, y1;
  switch (reduce_pio2(x, y0, y1) & 3) {
    case 0:
      return kernel_sin(y0, y1, true);
    case 1:
      return kernel_cos(y0, y1);
    case 2:
      return -kernel_sin(y0, y1, true);
    default:
      return -kernel_cos(y0, y1);
  }
}

double cos(double x) {
  if (small_angle(x)) return kernel_cos(x, 0.0);
  if (not_finite(x)) return x - x;
  double y0, y1;
  switch (reduce_pio2(x, y0, y1) & 3) {
    case 0:
      return kernel_cos(y0, y1);
    case 1:
      return -kernel_sin(y0, y1, true);
    case 2:
      return -kernel_cos(y0, y1);
    default:
      return kernel_sin(y0, y1, true);
  }
}

namespace {

// log(x) as hi + lo, lo holding what rounding hi lost, so that pow keeps its precision.
// False for what has no finite logarithm (then `hi` is the answer).
bool log_parts(double x, double& hi, double& lo) {
  constexpr double ln2_hi = 6.93147180369123816490e-01, ln2_lo = 1.90821492927058770002e-10,
                   Lg1 = 6.666666666666735130e-01, Lg2 = 3.999999999940941908e-01,
                   Lg3 = 2.857142874366239149e-01, Lg4 = 2.222219843214978396e-01,
                   Lg5 = 1.818357216161805012e-01, Lg6 = 1.531383769920937332e-01,
                   Lg7 = 1.479819860511658591e-01;
  uint64_t u = bits(x);
  uint32_t hx = uint32_t(u >> 32);
  int k = 0;
  lo = 0.0;
  if (hx < 0x00100000 || (hx >> 31)) {
    if ((u << 1) == 0) return hi = -1.0 / (x * x), false;  // log(+-0) = -inf
    if (hx >> 31) return hi = (x - x) / 0.0, false;        // log(negative) = NaN
    k -= 54;                                               // subnormal: scale up
    x *= 18014398509481984.0;                              // 2^54
    u = bits(x);
    hx = uint32_t(u >> 32);
  } else if (hx >= 0x7FF00000) {
    return hi = x, false;
  } else if (hx == 0x3FF00000 && (u << 32) == 0) {
    return hi = 0.0, true;
  }
  // x = 2^k m with m in [sqrt(2)/2, sqrt(2)).
  hx += 0x3FF00000 - 0x3FE6A09E;
  k += int(hx >> 20) - 0x3FF;
  hx = (hx & 0x000FFFFF) + 0x3FE6A09E;
  x = from_bits(uint64_t(hx) << 32 | (u & 0xFFFFFFFF));
  const double f = x - 1.0;
  const double hfsq = 0.5 * f * f;
  const double s = f / (2.0 + f);
  const double z = s * s;
  const double w = z * z;
  const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
  const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
  const double r = t2 + t1;
  const double dk = k;
  // The large terms summed exactly (k ln2_hi is exact), the small ones on their own.
  const double a = dk * ln2_hi;
  const double big = a + f;
  const double lost = (a - (big - (big - a))) + (f - (big - a));
  const double small = (s * (hfsq + r) + dk * ln2_lo - hfsq) + lost;
  hi = big + small;  // |small| < |big|: the rounding error of this sum is exact below
  lo = small - (hi - big);
  return true;
}

// a * b = p + e exactly (Dekker's product: no fused multiply-add needed).
double product_error(double a, double b, double p) {
  constexpr double split = 134217729.0;  // 2^27 + 1
  const double ca = split * a, cb = split * b;
  const double ah = ca - (ca - a), al = a - ah;
  const double bh = cb - (cb - b), bl = b - bh;
  return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

}  // namespace

double log(double x) {
  double hi, lo;
  if (!log_parts(x, hi, lo)) return hi;
  return hi + lo;
}

double exp(double x) {
  constexpr double ln2hi = 6.93147180369123816490e-01, ln2lo = 1.90821492927058770002e-10,
                   invln2 = 1.44269504088896338700e+00, P1 = 1.66666666666666019037e-01,
                   P2 = -2.77777777770155933842e-03, P3 = 6.61375632143793436117e-05,
                   P4 = -1.65339022054652515390e-06, P5 = 4.13813679705723846039e-08;
  const uint32_t hx = high_word(x) & 0x7FFFFFFF;
  const bool negative = high_word(x) >> 31;
  if (hx >= 0x4086232B) {  // |x| >= 708.39, or not a number
    if (x != x) return x;
    if (x > 709.782712893383973096) return x * from_bits(uint64_t(0x7FE) << 52);  // overflow
    if (x < -745.13321910194110842) return 0.0;
  }
  double hi, lo;
  int k;
  if (hx > 0x3FD62E42) {  // |x| > ln2 / 2
    if (hx >= 0x3FF0A2B2)
      k = int(invln2 * x + (negative ? -0.5 : 0.5));
    else
      k = negative ? -1 : 1;
    hi = x - k * ln2hi;  // exact
    lo = k * ln2lo;
    x = hi - lo;
  } else if (hx > 0x3E300000) {  // |x| > 2^-28
    k = 0;
    hi = x;
    lo = 0;
  } else {
    return 1.0 + x;
  }
  const double xx = x * x;
  const double c = x - xx * (P1 + xx * (P2 + xx * (P3 + xx * (P4 + xx * P5))));
  const double y = 1.0 + (x * c / (2.0 - c) - lo + hi);
  return k == 0 ? y : scale2(y, k);
}

double pow(double x, double y) {
  if (y == 0.0 || x == 1.0) return 1.0;
  if (x != x || y != y) return x + y;
  constexpr double round_shift = 6755399441055744.0;
  const bool whole = y > -1024.0 && y < 1024.0 && (y + round_shift) - round_shift == y;
  if (whole) {
    // Whole powers by squaring: exact while each step is (small whole bases), else each step
    // rounds, and a large power of an inexact base drifts by many ulps.
    int n = int(y);
    double b = n < 0 ? 1.0 / x : x;
    n = n < 0 ? -n : n;
    double p = 1.0;
    for (; n; n >>= 1, b *= b)
      if (n & 1) p *= b;
    return p;
  }
  if (x == 0.0) return y > 0.0 ? 0.0 : 1.0 / 0.0;
  if (x < 0.0) return (x - x) / (x - x);  // a negative base has no real power here
  double hi, lo;
  if (!log_parts(x, hi, lo)) return exp(y * hi);
  // exp(y hi + y lo) = exp(p) (1 + t), t = what p left of y log x.
  const double p = y * hi;
  const double e = exp(p);
  if (p > 709.0 || p < -708.0) return e;
  const double t = product_error(y, hi, p) + y * lo;
  return e + e * t;
}

}  // namespace vq
