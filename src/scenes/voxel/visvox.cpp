#include <cmath>

#include "machine/fmath.h"
#include "pc/pc.h"
#include "scenes/voxel/voxrender.h"
#include "video/xgraf.h"

namespace vq {

float zoomfac = 1.5873f;

namespace {
// Truncated toward zero and kept to 16 bits, as the walk's 8.8 registers hold it.
uint16_t to16(float v) {
  if (!std::isfinite(v)) return 0;
  const double t = std::trunc(double(v));
  return uint16_t(int64_t(std::fmod(t, 65536.0)));
}
}  // namespace

void visvox(const uint8_t* page, float camv, uint16_t screenseg, int step) {
  const float co = vq::cos(camv), si = vq::sin(camv);
  const float hx = co * 256 / zoomfac, hy = si * 256 / zoomfac;
  uint16_t x0 = to16(32768 - 160 * hx + 120 * hy);
  uint16_t y0 = to16(32768 - 160 * hy - 120 * hx);
  const uint16_t plx = to16(hx), ply = to16(hy);
  const uint16_t plx4 = to16(4 * hx), ply4 = to16(4 * hy);
  const uint16_t base = uint16_t((screenseg - 0xA000) << 4);
  // Sampled by rows, written down the columns (80 of 240 bytes), as the walk went.
  uint8_t plane[80 * 240];
  for (int plan = 0; plan < 4; plan += step) {
    // One plane (or a pair of them) per pass: the Map Mask changes at most four times.
    mapmask(uint8_t((2 * step - 1) << plan));
    // The walk in 32-bit registers; only the low 16 bits of each count.
    uint32_t ur = x0, vr = y0;
    uint8_t* out = plane;
    for (int row = 0; row < 240; ++row, out += 80) {
      uint32_t u = ur, v = vr;
      for (int b = 0; b < 80; b += 2) {
        const uint32_t u1 = u + plx4, v1 = v + ply4;
        out[b] = page[(v & 0xFF00) | ((u >> 8) & 0xFF)];
        out[b + 1] = page[(v1 & 0xFF00) | ((u1 >> 8) & 0xFF)];
        u += 2 * uint32_t(plx4);
        v += 2 * uint32_t(ply4);
      }
      ur -= ply;
      vr += plx;
    }
    pc::vwrite_columns(base, 80, plane, 80, 240);
    x0 = uint16_t(x0 + step * plx);
    y0 = uint16_t(y0 + step * ply);
  }
}

}  // namespace vq
