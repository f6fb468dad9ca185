#include <cmath>
#include <cstring>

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

constexpr int kColumns = 80, kRows = 240;

using u32x4 = uint32_t __attribute__((vector_size(16)));

// The samples of all passes, row by row: at each step along a row the passes' samples are
// neighbours in the page, so the walk reads the page nearly in order. Pass p starts at
// (u0[p], v0[p]); its row r, column b goes to out[p * 19200 + r * 80 + b]. The counts are
// 8.8 in 32-bit lanes, of which only the low 16 bits matter: four page indices at once, lane
// l the sample of pass l % kPasses in column l / kPasses of the step.
template <int kPasses>
void sample(const uint8_t* __restrict page, const uint32_t (&u0)[4], const uint32_t (&v0)[4],
            uint32_t plx, uint32_t ply, uint32_t plx4, uint32_t ply4, uint8_t* __restrict out) {
  constexpr int plane = kColumns * kRows, across = 4 / kPasses;
  u32x4 ur, vr;
  for (int l = 0; l < 4; ++l) {
    ur[l] = u0[l % kPasses] + uint32_t(l / kPasses) * plx4;
    vr[l] = v0[l % kPasses] + uint32_t(l / kPasses) * ply4;
  }
  const u32x4 du = u32x4{} + across * plx4, dv = u32x4{} + across * ply4;
  constexpr int o1 = 1 % kPasses * plane + 1 / kPasses, o2 = 2 % kPasses * plane + 2 / kPasses,
                o3 = 3 % kPasses * plane + 3 / kPasses;
  for (int row = 0; row < kRows; ++row, out += kColumns) {
    u32x4 u = ur, v = vr;
    for (int b = 0; b < kColumns; b += across, u += du, v += dv) {
      const u32x4 at = (v & 0xFF00) | ((u >> 8) & 0xFF);
      uint32_t i[4];
      std::memcpy(i, &at, sizeof i);
      out[b] = page[i[0]];
      out[o1 + b] = page[i[1]];
      out[o2 + b] = page[i[2]];
      out[o3 + b] = page[i[3]];
    }
    ur -= ply;
    vr += plx;
  }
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
  // Each pass (a plane, or a pair of them) starts a step of pixels on from the one before.
  uint32_t u0[4], v0[4];
  for (int p = 0; p < 4; ++p) {
    u0[p] = x0;
    v0[p] = y0;
    x0 = uint16_t(x0 + step * plx);
    y0 = uint16_t(y0 + step * ply);
  }
  // All of the samples first, then each pass's plane as it went, down the columns (80 of 240
  // bytes); the Map Mask changes at most four times.
  thread_local uint8_t planes[4][kColumns * kRows];
  if (step == 1)
    sample<4>(page, u0, v0, plx, ply, plx4, ply4, planes[0]);
  else
    sample<2>(page, u0, v0, plx, ply, plx4, ply4, planes[0]);
  for (int plan = 0, pass = 0; plan < 4; plan += step, ++pass) {
    mapmask(uint8_t((2 * step - 1) << plan));
    pc::vwrite_columns(base, kColumns, planes[pass], kColumns, kRows);
  }
}

}  // namespace vq
