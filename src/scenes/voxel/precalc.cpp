#include <cmath>

#include "machine/datafile.h"
#include "scenes/voxel/asmvoxel.h"
#include "scenes/voxel/voxrender.h"

namespace vq {

namespace {
constexpr int ray_bytes = 128 * 96 * 3;
constexpr int lookup_bytes = 96 * 256;
static_assert(ray_bytes + lookup_bytes == datafile::rays.size);
}  // namespace

void precalc(uint8_t* lookup, uint8_t* copper) {
  // Below the circle of radius 128 about the page centre visvox never looks at a zoom of
  // 1.5873 or more, so the caster starts each column on that circle.
  for (int o = 0; o < 64; ++o) {
    const double vekk = 64 - o;
    double s = 64 - std::sqrt(4096 - vekk * vekk);
    if (s < 0) s = 0;
    LEAP[o] = LEAP[127 - o] = uint8_t(int(s * 2));
  }
  datafile_C f(datafile::rays);
  f.read(copper, ray_bytes);
  f.read(lookup, lookup_bytes);
}

void fixsky(uint8_t* page, const uint8_t* sky, int8_t skyx, uint8_t skyy) {
  // Slot and row offsets are separate bytes: no carry from the row into the slot.
  asmsky(page, sky, uint16_t(uint8_t(skyx) << 8 | skyy));
}

}  // namespace vq
