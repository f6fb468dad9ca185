// The landscape camera: ray offsets and the projection of relative heights, from a pinhole
// camera looking along the map rows.
#include <cmath>

#include "mkdata/registry.h"

namespace {

constexpr int rays = 128, steps = 96, near_steps = 31;
constexpr double focal = 140;    // page pixels: about 71 degrees across the visible slots
constexpr double unit = 0.5;     // map cells per height unit
constexpr double eye_h = 130;    // eye level in relative height (the autopilot holds ground at 110)
constexpr double horizon = 158;  // page row of eye level far away: the upper third is sky

// Height below eye level in map cells for relative height h. Ground far below the eye (the
// final climb puts the sea at h = 1) is drawn ever less deep, so the far land of the high
// camera still reaches above the page centre that the closing zoom dives into; the low flight
// over the hills (h above the knee) keeps its true proportions.
constexpr double knee = 80, deepest = 10;
double drop(int h) {
  if (h >= knee) return (h - eye_h) * unit;
  return (knee - eye_h) * unit - deepest * (1 - std::exp(-(knee - h) * unit / deepest));
}

// Depth of ray step j (j = 0 nearest): one row apart near the camera, then ever wider. The
// nearest rows matter while the camera waits at row 0 behind the dark rows of the start.
constexpr int nearest = 2;
int depth(int j) {
  if (j < near_steps) return nearest + j;
  const int k = j - near_steps + 1;
  return nearest + near_steps - 1 + k + int(0.0348 * k * k + 0.5);
}

mkdata::Files make() {
  mkdata::Bytes out;
  out.reserve(rays * steps * 3 + steps * 256);
  for (int c = 0; c < rays; ++c) {
    const double lateral = (2.0 * c - 128) / focal;
    for (int j = 0; j < steps; ++j) {
      const int z = depth(j);
      const double ox = z * lateral;
      // The caster samples at dx + 1 - fr/256 columns right of the camera.
      double dx = std::floor(ox);
      int fr = int(std::lround((1 - (ox - dx)) * 256));
      if (fr >= 256) {
        fr -= 256;
        dx -= 1;
      }
      if (j < near_steps) {
        out.push_back(uint8_t(int(dx) & 255));
        out.push_back(uint8_t(z));
        out.push_back(uint8_t(fr));
      } else {
        // Far steps take the cell under camera column + dx, without the camera's fraction:
        // round for a camera half a column on, its average place.
        out.push_back(uint8_t(int(std::floor(ox + 1)) & 255));
        out.push_back(uint8_t(z));
        out.push_back(0);
      }
    }
  }
  for (int y = 0; y < steps; ++y) {
    const int z = depth(95 - y);
    for (int h = 0; h < 256; ++h) {
      double row = horizon + drop(h) * focal / z;
      if (row < 0) row = 0;
      if (row > 252) row = 252;
      out.push_back(uint8_t(row));
    }
  }
  return {{"VELQUARY.021", out}};
}

}  // namespace

MKDATA_REGISTER("landscape camera", make);
