// The landscape's palette and sky. Colour indices 2..127 shade the ground by its slope
// across the view (64 flat, the sea's 59..68 around it); 128..255 run from the haze at the
// horizon to the zenith, and the sky picture uses them with clouds pulled toward the haze.
#include <cmath>

#include "mkdata/registry.h"
#include "mkdata/voxel/noise.h"

namespace {

using mkdata::clamp01;
using mkdata::dac;
using mkdata::mix;

struct Rgb {
  double r, g, b;
};
Rgb mixc(Rgb a, Rgb b, double t) {
  return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}

constexpr Rgb water{0.14, 0.34, 0.26}, grass{0.22, 0.40, 0.15}, rock{0.50, 0.42, 0.30};
constexpr Rgb haze{0.86, 0.80, 0.74}, midsky{0.48, 0.64, 0.88}, zenith{0.10, 0.22, 0.56};

// Ground colour for index i: the slope rises by (i - 64) / 8 height units per column.
Rgb ground(int i) {
  const double m = (i - 64) / 16.0;  // in map cells per cell, heights being half a cell
  // Flat ground and the sea share the indices around 64 (a slope facing the camera is flat
  // across the view), so that band is a deep sea green that reads as either; steeper ground
  // turns to grass, then rock.
  const double d = std::fabs(i - 64);
  const Rgb base = d < 3   ? water
                   : d < 8 ? mixc(water, grass, (d - 3) / 5)
                           : mixc(grass, rock, clamp01((d - 8) / 30));
  // Light from the left and above: slopes facing it (rising to the right) are lit.
  const double lx = -0.6, ly = 0.8;
  const double diffuse = clamp01((-m * lx + ly) / std::sqrt(1 + m * m));
  double light = 0.28 + 0.85 * diffuse;
  // Odd indices near flat glint a little bluer: the sea's random speckle shimmers, while
  // smooth ground, whose runs step through neighbouring indices, only takes a fine grain.
  double blue = 0;
  if (d <= 5 && (i & 1)) {
    light *= 1.10;
    blue = 0.07;
  }
  return {base.r * light, base.g * light, (base.b + blue) * light};
}

Rgb skyramp(int k) {  // k = 0 at the horizon, 127 at the zenith
  const double t = k / 127.0;
  return t < 0.45 ? mixc(haze, midsky, t / 0.45) : mixc(midsky, zenith, (t - 0.45) / 0.55);
}

mkdata::Bytes palette() {
  mkdata::Bytes p(768);
  auto put = [&p](int i, Rgb c) {
    p[i * 3] = dac(c.r);
    p[i * 3 + 1] = dac(c.g);
    p[i * 3 + 2] = dac(c.b);
  };
  put(0, {0.09, 0.10, 0.14});  // the dark rows in front of the waiting camera
  put(1, ground(2));
  for (int i = 2; i < 128; ++i) put(i, ground(i));
  for (int k = 0; k < 128; ++k) put(128 + k, skyramp(k));
  return p;
}

mkdata::Bytes sky() {
  mkdata::Bytes s(65536);
  for (int slot = 0; slot < 256; ++slot) {
    for (int row = 0; row < 256; ++row) {
      // Page row 158 is the horizon of the level camera; the haze starts lower, at the far land of
      // the high camera of the final climb.
      const double height = clamp01((row - 134) / 121.0);
      const double grad = std::pow(height, 0.85);
      // Clouds thicken in a band above the horizon and thin out toward the zenith.
      const double n = mkdata::fbm(slot / 32.0, row / 14.0, 77, 5, 8);
      const double band = std::exp(-std::pow((row - 192) / 38.0, 2));
      const double cloud = clamp01((n - 0.48) * 3.2) * band;
      const double k = grad * 127 * (1 - 0.75 * cloud);
      s[slot * 256 + row] = uint8_t(128 + int(clamp01(k / 127) * 127));
    }
  }
  return s;
}

mkdata::Files make() {
  return {{"VELQUARY.008", palette()}, {"VELQUARY.009", sky()}};
}

}  // namespace

MKDATA_REGISTER("landscape palette and sky", make);
