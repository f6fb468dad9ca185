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
    // log x carried with its rounding error: within 2 ulps here (EveryBinadeOfEachDomain has
    // where the error grows).
    ASSERT_LE(ulps(vq::pow(x, y), std::pow(x, y)), 2) << x << " ^ " << y;
    const double w = wide(rng);
    ASSERT_LE(ulps(vq::log(w), std::log(w)), 1) << "log " << w;
    const double e = expo(rng) * 200;
    ASSERT_LE(ulps(vq::exp(e), std::exp(e)), 1) << "exp " << e;
  }
}

// A double in the binade 2^e (below 2^-1022: the subnormals at that scale), its mantissa
// from `bits`.
double in_binade(int e, uint64_t bits) {
  const uint64_t m = bits & ((uint64_t(1) << 52) - 1);
  const uint64_t u =
      e < -1022 ? (uint64_t(1) << 52 | m) >> (-1022 - e) : uint64_t(e + 1023) << 52 | m;
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// Every binade of each function's domain, subnormals to the largest: where the program's
// result is as exact as the library's, and where it is only bounded.
TEST(Fmath, EveryBinadeOfEachDomain) {
  struct Domain {
    const char* what;
    int lo, hi;  // binades 2^lo to 2^hi
    bool negative_too;
    int64_t most_ulps;  // -1: only within [-1, 1]
    double (*got)(double), (*want)(double);
  };
  const Domain domains[] = {
      {"sin", -1074, 20, true, 1, [](double x) { return vq::sin(x); },
       [](double x) { return std::sin(x); }},
      {"cos", -1074, 20, true, 1, [](double x) { return vq::cos(x); },
       [](double x) { return std::cos(x); }},
      // Past 2^20 pi/2 the reduction loses bits, but the value stays a sine up to 2^53.
      {"sin, large", 21, 53, true, -1, [](double x) { return vq::sin(x); }, nullptr},
      {"cos, large", 21, 53, true, -1, [](double x) { return vq::cos(x); }, nullptr},
      {"log", -1074, 1023, false, 1, [](double x) { return vq::log(x); },
       [](double x) { return std::log(x); }},
      {"exp", -1074, 9, true, 1, [](double x) { return vq::exp(x); },
       [](double x) { return std::exp(x); }},
  };
  std::mt19937_64 rng(13);
  for (const Domain& d : domains)
    for (int e = d.lo; e <= d.hi; ++e)
      for (int i = 0; i < 64; ++i) {
        double x = in_binade(e, rng());
        if (d.negative_too && (i & 1)) x = -x;
        const double got = d.got(x);
        if (d.most_ulps < 0)
          ASSERT_LE(std::fabs(got), 1.0) << d.what << " " << x;
        else
          ASSERT_LE(ulps(got, d.want(x)), d.most_ulps) << d.what << " " << x;
      }
  // Powers of every base whose result is neither tiny nor huge: within 2 ulps while
  // |y ln x| <= 10 (the error grows with it; the scenes' powers stay below 1).
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int e = -1074; e <= 1023; ++e)
    for (int i = 0; i < 64; ++i) {
      const double x = in_binade(e, rng());
      if (x == 1.0) continue;
      const double y = unit(rng) * 10 / std::fabs(std::log(x));
      ASSERT_LE(ulps(vq::pow(x, y), std::pow(x, y)), 2) << x << " ^ " << y;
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
