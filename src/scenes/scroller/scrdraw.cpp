/*
 * Programs the VGA for the scroller and draws into its planar pages. The fire loop replays the
 * column records packed by compilemask, so fire lands only on the runs they describe, while the
 * tile loop fills the strip about to scroll in. Both step by kLine, so setlogwidth(352) must be in
 * force.
 */
#include "scenes/scroller/scrdraw.h"

#include "machine/helpers.h"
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
  for (int i = 0; i < 768; ++i) pc::out8(0x3C9, rgb[i]);
}

void xoffset(uint16_t xoff) {
  pc::disable();
  // An interrupt between these writes could leave the new low byte paired with the old high one.
  crtc(0x0D, uint8_t(xoff & 0xFF));
  crtc(0x0C, uint8_t(xoff >> 8));
  pc::enable();
}

void setlogwidth(int w) {
  // The register counts units of eight pixels, two bytes a plane: 352 gives 44, the 88 bytes of
  // kLine.
  crtc(0x13, uint8_t(w / 8));
}

VQ_FRAME_CALL("vq_flame_draw") void drawflame(const uint8_t* flamme, uint16_t base) {
  const uint8_t* records = flamme + kRecordsAt;
  for (int p = 0; p < 2; ++p) {
    mapmask(p == 0 ? 0x03 : 0x0C);
    // Mirroring makes the seams meet: copy 0 ends on flame column 39 and copy 1 starts there.
    for (int b = 0; b < 4; ++b) {
      for (int c = 0; c < 20; ++c) {
        const int j = 20 * b + c;
        const uint8_t* rec = records + kRecordLen * j;
        int bytes = 0;
        for (int r = 0; r < rec[0]; ++r) bytes += 2 * rec[1 + 6 * r + 4];
        // A column at a time: its bytes go down the screen, each flame row on two lines.
        pc::vwrite_batch(uint64_t(bytes), [&](auto put) {
          // Every second copy of the 40 flame columns is mirrored.
          uint16_t fpos = uint16_t(b % 2 == 0 ? p + 2 * c : 39 - p - 2 * c);
          uint16_t pos = uint16_t(base + 40 * kLine + 2 + j);
          for (int r = 0; r < rec[0]; ++r) {
            const uint8_t* run = rec + 1 + 6 * r;
            // Both skips count from where the previous run ended; the flame's is stored doubled. A
            // run starting in cell 0 skips 704 bytes (8 lines) and 320 / 2 = 160 flame cells (4
            // rows).
            pos = uint16_t(pos + get16(run));
            fpos = uint16_t(fpos + get16(run + 2) / 2);
            const uint8_t orv = run[5];
            VQ_PLAIN_LOOP
            for (int row = run[4]; row > 0; --row) {
              const uint8_t v = uint8_t(flamme[fpos] | orv);
              put(pos, v);
              put(uint16_t(pos + kLine), v);
              pos = uint16_t(pos + 2 * kLine);
              fpos = uint16_t(fpos + kFlameW);
            }
          }
        });
      }
    }
  }
}

void drawcolumn(const uint8_t* tiles, const uint8_t* line, uint16_t base) {
  for (int q = 0; q < 4; ++q) {
    mapmask(uint8_t(1 << q));
    // This plane's four bytes of each of the tiles' rows, row after row down the column.
    pc::vwrite_batch(15 * 16 * 4, [&](auto put) {
      for (int k = 0; k < 15; ++k) {
        // A tile is 16 x 16 bytes, one a pixel; plane q takes pixels q, q + 4, q + 8 and q + 12 of
        // each row.
        const uint8_t* tile = tiles + tileof(line[k]) * 256 + q;
        uint16_t at = uint16_t(base + 16 * k * kLine + 84);
        for (int row = 0; row < 16; ++row, at = uint16_t(at + kLine), tile += 16)
          for (int i = 0; i < 4; ++i) put(uint16_t(at + i), tile[4 * i]);
      }
    });
  }
}

}  // namespace vq::scroller
