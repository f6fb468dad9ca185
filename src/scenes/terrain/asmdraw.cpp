#include "scenes/terrain/asmdraw.h"

#include <cstring>

#include "machine/restart.h"
#include "pc/pc.h"

namespace vq {

uint16_t SWAPT[528];
uint16_t* sw_ptr = SWAPT;
const uint8_t* MAPSEG = nullptr;
uint8_t* WINSEG = nullptr;
uint16_t SWX = 0, SWY = 0;
const uint8_t* DRWIN = nullptr;
uint16_t DRU = 0, DRV = 0, DRDU = 0, DRDV = 0;
uint16_t DRSEG = 0xA000, DROFF = 39;
VQ_RESTARTS(SWAPT, sw_ptr, MAPSEG, WINSEG, SWX, SWY, DRWIN, DRU, DRV, DRDU, DRDV, DRSEG, DROFF);

namespace {
// Start of row `in_tile` (cells, 0..7, times 256) of the tile at tile column tx, row ty; the
// tile map is addressed with a 16-bit offset, as the segment holds it.
inline const uint8_t* tile_row(uint16_t tx, uint16_t ty, uint16_t in_tile) {
  const uint8_t t = MAPSEG[uint16_t(ty * 256 + tx)];
  return MAPSEG + uint16_t(SWAPT[t] + in_tile);
}
}  // namespace

void hswap() {
  uint8_t* row = WINSEG + (uint16_t(SWY & 0xFF) << 8);
  uint8_t col = uint8_t(SWX);
  const uint16_t in_tile = uint16_t((SWY & 7) << 8);
  uint16_t tx = uint16_t(SWX >> 3);
  const uint16_t ty = uint16_t(SWY >> 3);
  const int first = SWX & 7;
  // The rest of the first tile's row, 31 whole tile rows, then the head of the next tile.
  const uint8_t* src = tile_row(tx, ty, in_tile);
  for (int i = first; i < 8; ++i) row[col++] = src[i];
  for (int t = 0; t < 31; ++t) {
    src = tile_row(++tx, ty, in_tile);
    for (int i = 0; i < 8; ++i) row[col++] = src[i];
  }
  if (first) {
    src = tile_row(++tx, ty, in_tile);
    for (int i = 0; i < first; ++i) row[col++] = src[i];
  }
}

void vswap() {
  uint8_t* column = WINSEG + (SWX & 0xFF);
  uint8_t r = uint8_t(SWY);
  const uint16_t tx = uint16_t(SWX >> 3), in_tile = uint16_t(SWX & 7);
  uint16_t ty = uint16_t(SWY >> 3);
  const int first = SWY & 7;
  auto put = [&](int from, int to) {
    const uint8_t* src = tile_row(tx, ty, in_tile);
    for (int i = from; i < to; ++i) column[r++ << 8] = src[i << 8];
  };
  put(first, 8);
  for (int t = 0; t < 31; ++t) {
    ++ty;
    put(0, 8);
  }
  if (first) {
    ++ty;
    put(0, first);
  }
}

void sample80(uint8_t* __restrict out, int stride) {
  using u16x8 = uint16_t __attribute__((vector_size(16)));
  // Sample b at (u, v) + (b - 39) (du, dv), eight indices a step; the walks out from the
  // centre wrap at 16 bits as these sums do.
  const uint8_t* __restrict const win = DRWIN;
  const uint16_t du = DRDU, dv = DRDV;
  constexpr u16x8 lane{0, 1, 2, 3, 4, 5, 6, 7};
  u16x8 u = uint16_t(DRU - 39 * du) + lane * du;
  u16x8 v = uint16_t(DRV - 39 * dv) + lane * dv;
  alignas(16) uint16_t index[80];
  for (int b = 0; b < 80; b += 8) {
    const u16x8 at = (v & 0xFF00) | u >> 8;
    std::memcpy(index + b, &at, sizeof at);
    u += uint16_t(8 * du);
    v += uint16_t(8 * dv);
  }
  // Unrolled, so that the loads of a few samples are under way at once.
  if (stride == 1) {
#pragma GCC unroll 16
    for (int b = 0; b < 80; ++b) out[b] = win[index[b]];
    return;
  }
#pragma GCC unroll 16
  for (int b = 0; b < 80; ++b) out[b * stride] = win[index[b]];
}

void sample80x4(uint32_t* __restrict out, const uint16_t (&u)[4], const uint16_t (&v)[4],
                uint16_t du, uint16_t dv) {
  using u16x8 = uint16_t __attribute__((vector_size(16)));
  // Lane l is plane l % 4 of byte column l / 4: the four planes' samples of a column lie
  // close together in the window, so one walk reads it once, not once a plane.
  const uint8_t* __restrict const win = DRWIN;
  u16x8 uu, vv;
  for (int l = 0; l < 8; ++l) {
    uu[l] = uint16_t(u[l % 4] + (l / 4 - 39) * du);
    vv[l] = uint16_t(v[l % 4] + (l / 4 - 39) * dv);
  }
  alignas(16) uint16_t index[320];
  for (int b = 0; b < 320; b += 8) {
    const u16x8 at = (vv & 0xFF00) | uu >> 8;
    std::memcpy(index + b, &at, sizeof at);
    uu += uint16_t(2 * du);
    vv += uint16_t(2 * dv);
  }
  uint8_t* const bytes = reinterpret_cast<uint8_t*>(out);
#pragma GCC unroll 16
  for (int b = 0; b < 320; ++b) bytes[b] = win[index[b]];
}

void draw80() {
  // The row goes to video memory as one run of 80 byte stores.
  uint8_t row[80];
  sample80(row);
  pc::vwrite_run(uint16_t(((DRSEG - 0xA000) << 4) + DROFF - 39), row, 80);
  DROFF = uint16_t(DROFF + 80);
}

}  // namespace vq
