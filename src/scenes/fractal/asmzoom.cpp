#include "scenes/fractal/asmzoom.h"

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

// A plane holds rows 0 to 191 only; what lies below (or above, wrapped) is colour 0.
inline uint8_t texel(const uint8_t* plane, uint16_t x, uint16_t y) {
  return y < 192 * 256 ? plane[(y & 0xFF00) | (x >> 8)] : 0;
}

// Rows from..to - 1 of one byte column, a row apart in `out`.
inline void column(uint8_t* __restrict out, const uint8_t* __restrict plane, uint16_t x, uint16_t y,
                   uint16_t dx, uint16_t dy, int from, int to) {
  x = uint16_t(x + from * dx);
  y = uint16_t(y + from * dy);
  for (int r = from; r < to; ++r) {
    out[r * columns] = texel(plane, x, y);
    x = uint16_t(x + dx);
    y = uint16_t(y + dy);
  }
}

// The page of one plane pair (p 0: planes 0 and 1, the even logical columns), laid out as
// in video memory: row r, byte column k at r * 80 + k. Column k starts 2k + p logical
// columns along the top edge; its rows a..b - 1 show the finer level, the rest the coarser.
void render(uint8_t* __restrict page, int p) {
  const uint8_t* entry = fartwist + p * 92 + fartune * 2;
  for (int k = 0; k < columns; ++k, entry += 184) {
    const int a = entry[0], b = entry[1], c = 2 * k + p;
    const uint16_t fx = uint16_t(shx + c * sdy), fy = uint16_t(shy - c * sdx);
    const uint16_t cx = uint16_t(khx + c * kdy), cy = uint16_t(khy - c * kdx);
    column(page + k, farfrac2, cx, cy, kdx, kdy, 0, a);
    column(page + k, farfrac1, fx, fy, sdx, sdy, a, b);
    column(page + k, farfrac2, cx, cy, kdx, kdy, b, rows);
  }
}

// Bytes the pass of one plane pair over one part of the columns writes.
int count(int p, int part) {
  const uint8_t* entry = fartwist + p * 92 + fartune * 2;
  int n = 0;
  for (int k = 0; k < columns; ++k, entry += 184)
    n += part == 0 ? entry[1] - entry[0] : part == 1 ? entry[0] : rows - entry[1];
  return n;
}
}  // namespace

void asmzoom() {
  // The finer level's rows of every column, then the coarser level's above them, then
  // below, each for the even columns' planes and then the odd ones'. The page is off screen
  // until the frame is done, so each of these passes writes the next bytes of its planes'
  // page in address order instead: the same bytes between the same Map Mask writes.
  render(page[0], 0);
  render(page[1], 1);
  const uint16_t base = uint16_t((farvram - 0xA000) << 4);
  int done[2] = {0, 0};
  for (int part = 0; part < 3; ++part)
    for (int p = 0; p < 2; ++p) {
      mapmask(p ? 0x0C : 0x03);
      const int n = count(p, part);
      pc::vwrite_run(uint16_t(base + done[p]), page[p] + done[p], uint32_t(n));
      done[p] += n;
    }
  // Where the last pass leaves its scratch.
  topx = uint16_t(khx + kdy + 160 * kdy);
  topy = uint16_t(khy - kdx - 160 * kdx);
  lines = 0;
}

}  // namespace vq
