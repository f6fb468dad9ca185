#include <cmath>
#include <cstring>

#include "machine/fmath.h"
#include "machine/restart.h"
#include "pc/pc.h"
#include "scenes/voxel/voxrender.h"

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
// The frame as video words: byte q of word r * 80 + b is what plane q gets at row r, byte
// column b.
uint32_t words[kColumns * kRows];
VQ_RESTARTS(words);

using u8x16 = uint8_t __attribute__((vector_size(16)));
using u16x8 = uint16_t __attribute__((vector_size(16)));

// The samples of all passes, row by row: at each step along a row the passes' samples are
// neighbours in the page, so the walk reads the page nearly in order. Pass p starts at
// (u0[p], v0[p]). The counts are 8.8 and wrap at 16 bits as the page index does: eight page
// indices at once, lane l the sample of pass l % kPasses in column l / kPasses of the step,
// which with four passes is byte l of the step's two words, and with two is the pair of
// planes 2 (l % 2), 2 (l % 2) + 1 of word l / 2.
template <int kPasses>
void sample(const uint8_t* __restrict page, const uint16_t (&u0)[4], const uint16_t (&v0)[4],
            uint16_t plx, uint16_t ply, uint16_t plx4, uint16_t ply4, uint32_t* __restrict out) {
  constexpr int across = 8 / kPasses;
  u16x8 ur, vr;
  for (int l = 0; l < 8; ++l) {
    ur[l] = uint16_t(u0[l % kPasses] + (l / kPasses) * plx4);
    vr[l] = uint16_t(v0[l % kPasses] + (l / kPasses) * ply4);
  }
  const u16x8 du = u16x8{} + uint16_t(across * plx4), dv = u16x8{} + uint16_t(across * ply4);
  uint8_t* at_byte = reinterpret_cast<uint8_t*>(out);
  for (int row = 0; row < kRows; ++row) {
    u16x8 u = ur, v = vr;
    // Four turns at once: the count and the jump of one were a tenth of its work.
#pragma GCC unroll 4
    for (int b = 0; b < kColumns; b += across, u += du, v += dv) {
      const u16x8 at = (v & 0xFF00) | (u >> 8);
      if constexpr (kPasses == 4) {
#pragma GCC unroll 8
        for (int l = 0; l < 8; ++l) at_byte[l] = page[at[l]];
        at_byte += 8;
      } else {
#pragma GCC unroll 8
        for (int l = 0; l < 8; ++l) at_byte[2 * l] = at_byte[2 * l + 1] = page[at[l]];
        at_byte += 16;
      }
    }
    ur -= ply;
    vr += plx;
  }
}
}  // namespace

uint8_t visvox_reach(float zoom) {
  // The screen's corners are 200 pixels from its centre; the walk's truncated steps (under a
  // 256th of a page pixel each, some 320 of them) and the slot's rounding add less than 3.
  const float r = 200 / zoom + 3;
  return r >= 0 && r < 128 ? uint8_t(std::ceil(r)) : 128;
}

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
  // All of the samples first, then the passes, each a plane (or a pair) down the columns,
  // so that the Map Mask changes at most four times.
  static constexpr uint8_t one[4] = {1, 2, 4, 8}, pairs[2] = {3, 12};
  if (step == 1) {
    sample<4>(page, u0, v0, plx, ply, plx4, ply4, words);
    pc::vwrite_planes(base, kColumns, words, kColumns, kRows, one, 4);
  } else {
    sample<2>(page, u0, v0, plx, ply, plx4, ply4, words);
    pc::vwrite_planes(base, kColumns, words, kColumns, kRows, pairs, 2);
  }
}

}  // namespace vq
