#include <cmath>
#include <cstring>

#include "machine/fmath.h"
#include "machine/restart.h"
#include "pc/pc.h"
#include "scenes/voxel/voxrender.h"
#include "video/xgraf.h"

namespace vq {

float zoomfac = 1.5873f;
VQ_RESTARTS(zoomfac);

namespace {
// Truncated toward zero and kept to 16 bits, as the walk's 8.8 registers hold it.
uint16_t to16(float v) {
  if (!std::isfinite(v)) return 0;
  const double t = std::trunc(double(v));
  return uint16_t(int64_t(std::fmod(t, 65536.0)));
}

constexpr int kColumns = 80, kRows = 240;
// Every pass's plane of the frame, down the columns.
uint8_t planes[4][kColumns * kRows];
VQ_RESTARTS(planes);

using u16x8 = uint16_t __attribute__((vector_size(16)));

// The samples of all passes, row by row: at each step along a row the passes' samples are
// neighbours in the page, so the walk reads the page nearly in order. Pass p starts at
// (u0[p], v0[p]); its row r, column b goes to out[p * 19200 + r * 80 + b]. The counts are
// 8.8 and wrap at 16 bits as the page index does: eight page indices at once, lane l the
// sample of pass l % kPasses in column l / kPasses of the step.
template <int kPasses>
void sample(const uint8_t* __restrict page, const uint16_t (&u0)[4], const uint16_t (&v0)[4],
            uint16_t plx, uint16_t ply, uint16_t plx4, uint16_t ply4, uint8_t* __restrict out) {
  constexpr int plane = kColumns * kRows, across = 8 / kPasses;
  u16x8 ur, vr;
  for (int l = 0; l < 8; ++l) {
    ur[l] = uint16_t(u0[l % kPasses] + (l / kPasses) * plx4);
    vr[l] = uint16_t(v0[l % kPasses] + (l / kPasses) * ply4);
  }
  const u16x8 du = u16x8{} + uint16_t(across * plx4), dv = u16x8{} + uint16_t(across * ply4);
  for (int row = 0; row < kRows; ++row, out += kColumns) {
    u16x8 u = ur, v = vr;
    for (int b = 0; b < kColumns; b += across, u += du, v += dv) {
      const u16x8 at = (v & 0xFF00) | (u >> 8);
#pragma GCC unroll 8
      for (int l = 0; l < 8; ++l) out[l % kPasses * plane + l / kPasses + b] = page[at[l]];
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
  uint16_t u0[4], v0[4];
  for (int p = 0; p < 4; ++p) {
    u0[p] = x0;
    v0[p] = y0;
    x0 = uint16_t(x0 + step * plx);
    y0 = uint16_t(y0 + step * ply);
  }
  // All of the samples first, then each pass's plane as it went, down the columns (80 of 240
  // bytes); the Map Mask changes at most four times.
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
