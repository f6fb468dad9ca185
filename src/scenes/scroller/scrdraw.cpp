/*
 * Paints the scroller into unchained video memory. drawflame follows the column records that
 * compilemask packs and writes fire only where their runs lie, while drawcolumn lays plain tiles
 * past the right edge. Both change the Map Mask and leave it on their last planes.
 */
#include "scenes/scroller/scrdraw.h"

#include "pc/pc.h"
#include "scenes/scroller/layout.h"
#include "scenes/scroller/stripe.h"
#include "video/xgraf.h"

namespace vq::scroller {

namespace {
uint16_t get16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}
}  // namespace

void setpalette() {
  pc::out8(0x3C8, 0);
  // The DAC steps its index after every third byte, so one index write serves all 768.
  for (int i = 0; i < 768; ++i) pc::out8(0x3C9, rgb[i]);
}

void xoffset(uint16_t xoff) {
  pc::disable();
  crtc(0x0D, uint8_t(xoff & 0xFF));
  crtc(0x0C, uint8_t(xoff >> 8));
  pc::enable();
}

void setlogwidth(int w) {
  // The register counts words: 352 pixels give 44, the 88 bytes of kLine.
  crtc(0x13, uint8_t(w / 8));
}

void drawflame(const uint8_t* flamme, uint16_t base) {
  const uint8_t* records = flamme + kRecordsAt;
  for (int p = 0; p < 2; ++p) {
    mapmask(p == 0 ? 0x03 : 0x0C);
    for (int b = 0; b < 4; ++b) {
      for (int c = 0; c < 20; ++c) {
        const int j = 20 * b + c;
        const uint8_t* rec = records + kRecordLen * j;
        // Every second copy of the 40 flame columns is mirrored.
        uint16_t fpos = uint16_t(b % 2 == 0 ? p + 2 * c : 39 - p - 2 * c);
        uint16_t pos = uint16_t(base + 40 * kLine + 2 + j);
        for (int r = 0; r < rec[0]; ++r) {
          const uint8_t* run = rec + 1 + 6 * r;
          pos = uint16_t(pos + get16(run));
          // Flame steps are stored doubled: 320 moves 160 cells, four rows.
          fpos = uint16_t(fpos + get16(run + 2) / 2);
          const uint8_t orv = run[5];
          // Each flame row on two lines: one call for the run's column of bytes.
          uint8_t column[2 * 255];
          const int rows = run[4];
          for (int row = 0; row < rows; ++row) {
            const uint8_t v = uint8_t(flamme[fpos] | orv);
            column[2 * row] = column[2 * row + 1] = v;
            fpos = uint16_t(fpos + kFlameW);
          }
          pc::vwrite_rows(pos, kLine, column, 1, uint32_t(2 * rows));
          // Both offsets now stand just past the run, where the next run's steps are measured
          // from.
          pos = uint16_t(pos + 2 * kLine * rows);
        }
      }
    }
  }
}

void drawcolumn(const uint8_t* tiles, const uint8_t* line, uint16_t base) {
  // Plane 1 takes tile pixels 1, 5, 9 and 13.
  for (int q = 0; q < 4; ++q) {
    mapmask(uint8_t(1 << q));
    for (int k = 0; k < 15; ++k) {
      const uint8_t* tile = tiles + tileof(line[k]) * 256;
      uint8_t cell[16][4];  // this plane's four bytes of each of the tile's rows
      for (int row = 0; row < 16; ++row)
        for (int i = 0; i < 4; ++i) cell[row][i] = tile[row * 16 + q + 4 * i];
      pc::vwrite_rows(uint16_t(base + 16 * k * kLine + 84), kLine, cell[0], 4, 16);
    }
  }
}

}  // namespace vq::scroller
