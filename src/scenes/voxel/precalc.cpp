#include <cmath>
#include <cstdio>

#include "pc/pc.h"
#include "scenes/voxel/asmvoxel.h"
#include "scenes/voxel/voxrender.h"

namespace vq {

namespace {
constexpr int ray_bytes = 128 * 96 * 3;
constexpr int lookup_bytes = 96 * 256;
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
  std::FILE* f = pc::fopen_data("VELQUARY.021");
  // The start-up check makes sure of the file; a short one leaves zeros, never garbage.
  auto next = [f] {
    const int c = f ? std::fgetc(f) : EOF;
    return uint8_t(c == EOF ? 0 : c);
  };
  for (int i = 0; i < ray_bytes; ++i) copper[i] = next();
  for (int i = 0; i < lookup_bytes; ++i) lookup[i] = next();
  if (f) std::fclose(f);
}

void fixsky(uint8_t* page, const uint8_t* sky, int8_t skyx, uint8_t skyy) {
  // Slot and row offsets are separate bytes: no carry from the row into the slot.
  asmsky(page, sky, uint16_t(uint8_t(skyx) << 8 | skyy));
}

}  // namespace vq
