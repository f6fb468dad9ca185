#include "scenes/fractal/asmzoom.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "machine/restart.h"
#include "pc/pc.h"
#include "video/xgraf.h"

namespace vq {

const uint8_t* farfrac1 = nullptr;
const uint8_t* farfrac2 = nullptr;
const uint8_t* fartwist = nullptr;
uint16_t fartune = 0, farvram = 0xA000;
uint16_t shx, shy, sdx, sdy, khx, khy, kdx, kdy;
uint16_t topx, topy, lines;
VQ_RESTARTS(farfrac1, farfrac2, fartwist, fartune, farvram, shx, shy, sdx, sdy, khx, khy, kdx, kdy,
            topx, topy, lines);

namespace {
constexpr int rows = 120, columns = 80;
// The frame's two plane pairs, each laid out as the page takes it.
uint8_t page[2][rows * columns];
VQ_RESTARTS(page);

// A plane holds rows 0 to 191 only; what lies below (or above, wrapped) is colour 0. y is
// the row and its fraction, x the column and its fraction, each wrapping at 16 bits.
constexpr uint16_t kBelow = 192 * 256;

// Of the next `most` steps of y by dy, how many stay on the side of row 192 that y is on.
inline int same_side(uint16_t y, uint16_t dy, int most) {
  const int d = int16_t(dy);
  int n = most;
  if (d > 0)
    n = y < kBelow ? (kBelow - y + d - 1) / d : (0xFFFF - y) / d + 1;
  else if (d < 0)
    n = y < kBelow ? y / -d + 1 : (y - kBelow) / -d + 1;
  return n < most ? n : most;
}

using u16x8 = uint16_t __attribute__((vector_size(16)));

// Rows from..to - 1 of one byte column, a row apart in `out`: in stretches that lie wholly
// within the plane or wholly outside it, the former eight rows' addresses at a time.
inline void column(uint8_t* __restrict out, const uint8_t* __restrict plane, uint16_t x, uint16_t y,
                   uint16_t dx, uint16_t dy, int from, int to) {
  x = uint16_t(x + from * dx);
  y = uint16_t(y + from * dy);
  out += from * columns;
  const u16x8 step{0, 1, 2, 3, 4, 5, 6, 7};
  const uint16_t dx8 = uint16_t(8 * dx), dy8 = uint16_t(8 * dy);
  for (int r = from; r < to;) {
    // Mostly the whole rest lies on one side, without a wrap: no division to find where.
    int n = to - r;
    const bool in = y < kBelow;
    const int last = y + (n - 1) * int16_t(dy);
    if (last < 0 || last > 0xFFFF || (last < kBelow) != in) n = same_side(y, dy, n);
    if (!in) {
      for (int i = 0; i < n; ++i) out[i * columns] = 0;
    } else {
      u16x8 vx = x + step * dx, vy = y + step * dy;
      for (int i = 0; i < n; i += 8, vx += dx8, vy += dy8) {
        const u16x8 at = (vy & 0xFF00) | (vx >> 8);
        uint16_t a[8];
        std::memcpy(a, &at, sizeof a);
        uint8_t* o = out + i * columns;
        if (n - i >= 8) {
          o[0 * columns] = plane[a[0]], o[1 * columns] = plane[a[1]];
          o[2 * columns] = plane[a[2]], o[3 * columns] = plane[a[3]];
          o[4 * columns] = plane[a[4]], o[5 * columns] = plane[a[5]];
          o[6 * columns] = plane[a[6]], o[7 * columns] = plane[a[7]];
        } else {
          for (int k = 0; k < n - i; ++k) o[k * columns] = plane[a[k]];
        }
      }
    }
    out += n * columns;
    r += n;
    x = uint16_t(x + n * dx);
    y = uint16_t(y + n * dy);
  }
}

// A few rows of one column, each tested on its own.
inline void few(uint8_t* __restrict out, const uint8_t* __restrict plane, uint16_t x, uint16_t y,
                uint16_t dx, uint16_t dy, int from, int to) {
  for (int r = from; r < to; ++r) {
    const uint16_t rx = uint16_t(x + r * dx), ry = uint16_t(y + r * dy);
    out[r * columns] = ry < kBelow ? plane[(ry & 0xFF00) | rx >> 8] : 0;
  }
}

// A column's rows from..to - 1 of one level, short or long.
inline void part(uint8_t* __restrict out, const uint8_t* __restrict plane, uint16_t x, uint16_t y,
                 uint16_t dx, uint16_t dy, int from, int to) {
  if (to - from >= 8)
    column(out, plane, x, y, dx, dy, from, to);
  else
    few(out, plane, x, y, dx, dy, from, to);
}

constexpr int kAbreast = 8;  // byte columns drawn side by side
static_assert(columns % kAbreast == 0);
using Starts = uint16_t[kAbreast];  // one coordinate for each column of a group
using u16xN = uint16_t __attribute__((vector_size(2 * kAbreast)));

// Whether a column's rows from..to - 1 of one level all lie within the plane.
inline bool within(uint16_t y0, uint16_t dy, int from, int to) {
  if (from >= to) return true;
  const int y = uint16_t(y0 + from * dy), last = y + (to - from - 1) * int16_t(dy);
  return y < kBelow && last >= 0 && last < kBelow;
}

// Rows from..to - 1 of eight neighbouring byte columns, row by row: the eight texels of a
// row lie close together in the plane and the next row's close to them, where a column on
// its own walks on to new cache lines at every row. Where a column leaves the plane, each
// goes on its own.
void abreast(uint8_t* __restrict out, const uint8_t* __restrict plane, const Starts& x0,
             const Starts& y0, uint16_t dx, uint16_t dy, int from, int to) {
  if (from >= to) return;
  for (int j = 0; j < kAbreast; ++j)
    if (!within(y0[j], dy, from, to)) {
      for (int i = 0; i < kAbreast; ++i) part(out + i, plane, x0[i], y0[i], dx, dy, from, to);
      return;
    }
  u16xN x, y;
  std::memcpy(&x, x0, sizeof x);
  std::memcpy(&y, y0, sizeof y);
  x += uint16_t(from * dx);
  y += uint16_t(from * dy);
  out += from * columns;
  for (int r = from; r < to; ++r, out += columns, x += dx, y += dy) {
    const u16xN at = (y & 0xFF00) | (x >> 8);
    uint16_t a[kAbreast];
    std::memcpy(a, &at, sizeof a);
#pragma GCC unroll 8
    for (int j = 0; j < kAbreast; ++j) out[j] = plane[a[j]];
  }
}

// The page of one plane pair (p 0: planes 0 and 1, the even logical columns), laid out as
// in video memory: row r, byte column k at r * 80 + k. Column k starts 2k + p logical
// columns along the top edge; its rows a..b - 1 show the finer level, the rest the coarser.
// Eight columns at a time, abreast: the coarser level over the rows where any of them shows
// it, the finer one over the rows where all do, and each column's own finer rows drawn over
// the coarser where their ranges begin and end apart. Returns the bytes of the finer level's
// rows and of the coarser level's above them.
std::pair<int, int> render(uint8_t* __restrict page, int p) {
  int finer = 0, above = 0;
  for (int k0 = 0; k0 < columns; k0 += kAbreast) {
    const uint8_t* entry = fartwist + k0 * 184 + p * 92 + fartune * 2;
    Starts fx, fy, cx, cy;
    int a[kAbreast], b[kAbreast];
    int hi_a = 0, lo_b = rows;
    for (int j = 0; j < kAbreast; ++j, entry += 184) {
      const int c = 2 * (k0 + j) + p;
      fx[j] = uint16_t(shx + c * sdy), fy[j] = uint16_t(shy - c * sdx);
      cx[j] = uint16_t(khx + c * kdy), cy[j] = uint16_t(khy - c * kdx);
      a[j] = entry[0], b[j] = entry[1];
      finer += b[j] - a[j], above += a[j];
      hi_a = std::max(hi_a, a[j]), lo_b = std::min(lo_b, b[j]);
    }
    uint8_t* out = page + k0;
    if (hi_a <= lo_b) {
      abreast(out, farfrac2, cx, cy, kdx, kdy, 0, hi_a);
      abreast(out, farfrac1, fx, fy, sdx, sdy, hi_a, lo_b);
      abreast(out, farfrac2, cx, cy, kdx, kdy, lo_b, rows);
      for (int j = 0; j < kAbreast; ++j) {
        part(out + j, farfrac1, fx[j], fy[j], sdx, sdy, a[j], hi_a);
        part(out + j, farfrac1, fx[j], fy[j], sdx, sdy, lo_b, b[j]);
      }
    } else {
      abreast(out, farfrac2, cx, cy, kdx, kdy, 0, rows);
      for (int j = 0; j < kAbreast; ++j)
        part(out + j, farfrac1, fx[j], fy[j], sdx, sdy, a[j], b[j]);
    }
  }
  return {finer, above};
}

}  // namespace

void asmzoom() {
  // The finer level's rows of every column, then the coarser level's above them, then
  // below, each for the even columns' planes and then the odd ones'. The page is off screen
  // until the frame is done, so each of these passes writes the next bytes of its planes'
  // page in address order instead: the same bytes between the same Map Mask writes.
  const auto [finer0, above0] = render(page[0], 0);
  const auto [finer1, above1] = render(page[1], 1);
  const int bytes[3][2] = {{finer0, finer1},
                           {above0, above1},
                           {rows * columns - finer0 - above0, rows * columns - finer1 - above1}};
  const uint16_t base = uint16_t((farvram - 0xA000) << 4);
  int done[2] = {0, 0};
  for (int part = 0; part < 3; ++part)
    for (int p = 0; p < 2; ++p) {
      mapmask(p ? 0x0C : 0x03);
      const int n = bytes[part][p];
      pc::vwrite_run(uint16_t(base + done[p]), page[p] + done[p], uint32_t(n));
      done[p] += n;
    }
  // Where the last pass leaves its scratch.
  topx = uint16_t(khx + kdy + 160 * kdy);
  topy = uint16_t(khy - kdx - 160 * kdx);
  lines = 0;
}

}  // namespace vq
