// The program's own sin, cos and pow against the C library's (correctly rounded on glibc for
// these), over the ranges the scenes use and beyond.
#include "machine/fmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace {

int64_t ordered(double x) {
  int64_t i;
  std::memcpy(&i, &x, sizeof i);
  return i < 0 ? INT64_MIN - i : i;
}
int64_t ulps(double a, double b) {
  const int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

TEST(Fmath, WithinAnUlpOfTheLibraryOverEachRange) {
  struct Range {
    const char* what;
    double lo, hi;
  };
  const Range ranges[] = {
      {"tiny", -1e-9, 1e-9},        {"quarter turn", -0.8, 0.8},
      {"a few turns", -40.0, 40.0}, {"the tree's phases", -2000.0, 2000.0},
      {"large angles", -1e6, 1e6},
  };
  std::mt19937_64 rng(7);
  for (const Range& r : ranges) {
    std::uniform_real_distribution<double> d(r.lo, r.hi);
    for (int i = 0; i < 20000; ++i) {
      const double x = d(rng);
      ASSERT_LE(ulps(vq::sin(x), std::sin(x)), 1) << r.what << " sin " << x;
      ASSERT_LE(ulps(vq::cos(x), std::cos(x)), 1) << r.what << " cos " << x;
    }
  }
  std::uniform_real_distribution<double> base(0.0, 1.0), expo(-3.0, 3.0), wide(1e-300, 1e300);
  for (int i = 0; i < 50000; ++i) {
    const double x = base(rng), y = expo(rng);
    // log x carried with its rounding error, so the error stays small for large y log x too.
    ASSERT_LE(ulps(vq::pow(x, y), std::pow(x, y)), 2) << x << " ^ " << y;
    const double w = wide(rng);
    ASSERT_LE(ulps(vq::log(w), std::log(w)), 1) << "log " << w;
    const double e = expo(rng) * 200;
    ASSERT_LE(ulps(vq::exp(e), std::exp(e)), 1) << "exp " << e;
  }
}

TEST(Fmath, EdgeValues) {
  const double inf = INFINITY;
  struct Case {
    double got, want;
  };
  const Case cases[] = {
      {vq::sin(0.0), 0.0},
      {vq::cos(0.0), 1.0},
      {vq::pow(0.0, 1.4), 0.0},
      {vq::pow(0.0, -1.0), inf},
      {vq::pow(2.0, 0.0), 1.0},
      {vq::pow(1.0, 1e300), 1.0},
      {vq::pow(-2.0, 3.0), -8.0},
      {vq::pow(-2.0, 2.0), 4.0},
      {vq::pow(2.0, 10.0), 1024.0},
      {vq::log(1.0), 0.0},
      {vq::log(0.0), -inf},
      {vq::exp(0.0), 1.0},
      {vq::exp(-800.0), 0.0},
      {vq::exp(800.0), inf},
      {vq::pow(0.5, 1074.0), 0x1p-1074},
      {vq::pow(-3.0, -2.0), 1.0 / 9},
      {vq::pow(2.0, 1023.0), 0x1p1023},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_TRUE(std::isnan(vq::sin(inf)));
  EXPECT_TRUE(std::isnan(vq::cos(NAN)));
  EXPECT_TRUE(std::isnan(vq::pow(-2.0, 0.5)));
  EXPECT_TRUE(std::isnan(vq::log(-1.0)));
  // The float forms round the double result.
  EXPECT_EQ(vq::sin(0.5f), float(vq::sin(0.5)));
  EXPECT_EQ(vq::pow(0.25f, 0.1f), float(vq::pow(0.25, double(0.1f))));
}

}  // namespace
