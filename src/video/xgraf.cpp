/*
 * Programs the VGA ports for an unchained 320 x 240 picture, where one address holds four pixels,
 * one a plane, and a row takes 80 bytes. modex sets up that layout for the pixel, scroll and
 * transition calls. Controller state carries over between calls: switchpage writes 0x3C5 without
 * choosing an index, so the sequencer must still be on index 2.
 */
#include "video/xgraf.h"

#include <cstring>

#include "machine/datafile.h"
#include "machine/restart.h"
#include "machine/timer.h"
#include "pc/pc.h"

namespace vq {

uint8_t rgb[768];
VQ_RESTARTS(rgb);
static_assert(sizeof rgb == datafile::palette_bytes);

namespace {
int16_t lastyoff = 28712;  // a row no caller passes: the first call always programs
VQ_RESTARTS(lastyoff);

void seq(uint8_t index, uint8_t value) {
  pc::out8(0x3C4, index);
  pc::out8(0x3C5, value);
}
// One row-band copy inside video memory through the latches.
void latch_copy(uint16_t dst, uint16_t src, uint16_t count) {
  pc::vcopy(src, dst, count);
}
}  // namespace

void mapmask(uint8_t planes) {
  seq(2, planes);
}

void crtc(uint8_t index, uint8_t value) {
  pc::out8(0x3D4, index);
  pc::out8(0x3D5, value);
}

void frame() {
  // Without this loop two calls in a row could return within the same retrace.
  while (pc::in8(0x3DA) & 0x08) {
  }
  while (!(pc::in8(0x3DA) & 0x08)) {
  }
}

void modex(int not13) {
  frame();
  if (not13 == 0) pc::set_mode(0x13);
  frame();
  pc::out8(0x3C8, 0);
  for (int i = 0; i < 768; ++i) pc::out8(0x3C9, 0);
  seq(4, 0x06);
  seq(0, 0x01);
  pc::out8(0x3C2, 0xE3);
  seq(0, 0x03);
  // Bit 7 of register 0x11 locks CRTC registers 0 to 7: it is cleared before 0x06 and 0x07 are
  // written, and the 0xAC sets it again.
  pc::out8(0x3D4, 0x11);
  const uint8_t v = pc::in8(0x3D5);
  pc::out8(0x3D5, uint8_t(v & 0x7F));
  crtc(0x06, 0x0D);
  crtc(0x07, 0x3E);
  crtc(0x09, 0x41);
  crtc(0x10, 0xEA);
  crtc(0x11, 0xAC);
  crtc(0x12, 0xDF);
  crtc(0x14, 0x00);
  crtc(0x15, 0xE7);
  crtc(0x16, 0x06);
  crtc(0x17, 0xE3);
  mapmask(0x0F);
  pc::vfill(0, 65536, 0);
}

void textmode() {
  pc::set_mode(0x03);
}

void mode13() {
  pc::set_mode(0x13);
}

void putpixel(int x, int y, uint8_t color) {
  if (x < 0 || x >= 320) return;
  // x = 5, y = 2 is plane 1 at address 161.
  mapmask(uint8_t(1 << (x & 3)));
  pc::vwrite(uint16_t(80 * y + (x >> 2)), color);
}

uint8_t getpixel(int x, int y) {
  if (x < 0 || x >= 320) return 0;
  pc::out8(0x3CE, 4);
  pc::out8(0x3CF, uint8_t(x & 3));
  return pc::vread(uint16_t(80 * y + (x >> 2)));
}

void updatepalette(const uint8_t* pal) {
  pc::out8(0x3C8, 0);
  for (int i = 0; i < 768; ++i) {
    if (i % 16 == 0) frame();
    pc::out8(0x3C9, pal[i]);
  }
}

void yoffset(int yoff) {
  if (int16_t(yoff) == lastyoff) return;
  lastyoff = int16_t(yoff);
  const uint16_t start = uint16_t(80 * yoff);
  // A retrace between the two writes could show a half-changed start (19200 goes out as 0x00, then
  // 0x4B), so they begin while the picture is being drawn.
  while (pc::in8(0x3DA) & 0x01) {
  }
  pc::disable();
  crtc(0x0D, uint8_t(start & 0xFF));
  crtc(0x0C, uint8_t(start >> 8));
  pc::enable();
}

void setrgb(uint8_t color, uint8_t red, uint8_t green, uint8_t blue) {
  pc::out8(0x3C8, color);
  pc::out8(0x3C9, red);
  pc::out8(0x3C9, green);
  pc::out8(0x3C9, blue);
}

// The arguments are palette components times 256. The limit admits a lone difference of 39 steps
// (9984 squared) but not 40; a tie keeps the lower index.
uint8_t bestfit(int resr, int resg, int resb) {
  int64_t best = 100000000;
  uint8_t result = 0;  // when nothing comes closer than the limit
  for (int i = 0; i < 256; ++i) {
    const int64_t dr = int16_t(resr - rgb[i * 3] * 256);
    const int64_t dg = int16_t(resg - rgb[i * 3 + 1] * 256);
    const int64_t db = int16_t(resb - rgb[i * 3 + 2] * 256);
    // Three squares of 16-bit differences can pass 2^31: sum them wide, not wrapped.
    const int64_t sum = dr * dr + dg * dg + db * db;
    if (sum < best) {
      best = sum;
      result = uint8_t(i);
      if (sum == 0) break;
    }
  }
  return result;
}

void setpalette(const char* filnavn) {
  datafile_C(filnavn).read(rgb, sizeof rgb);
  updatepalette(rgb);
}

void switchpage(uint16_t from, uint16_t to, uint8_t method) {
  // With a zero bit mask, writes store the latches, not the CPU's byte, so copying one address
  // moves four pixels.
  pc::out8(0x3CE, 8);
  pc::out8(0x3CF, 0x00);
  pc::out8(0x3C5, 0x0F);
  if (method == 0) switch0(from, to);
  if (method == 1) switch1(from, to);
  pc::out8(0x3CF, 0xFF);
}

void switch0(uint16_t, uint16_t) {
  constexpr uint16_t to = 19200, from = 0;
  yoffset(240);
  int full[10];
  for (int b = 0; b < 10; ++b) full[b] = b - 11;
  do {
    // At f = 3 a band's rows 9 to 11 move up one and source row 3 enters at row 11. Band 9 starts
    // first and band 0 last, so full[0] ends the loop.
    for (int b = 0; b < 10; ++b) {
      const int f = full[b];
      const uint16_t band = uint16_t(b * 960);
      if (f >= 0 && f < 12) {
        if (f > 0)
          latch_copy(uint16_t(to + band + (11 - f) * 80), uint16_t(to + band + (12 - f) * 80),
                     uint16_t(f * 80));
        latch_copy(uint16_t(to + band + 11 * 80), uint16_t(from + band + f * 80), 80);
      }
      ++full[b];
    }
    frame();
    frame();
  } while (full[0] < 12);
}

void switch1(uint16_t, uint16_t) {
  constexpr uint16_t to = 19200, from = 0;
  yoffset(240);
  int full[10];
  for (int b = 0; b < 10; ++b) full[b] = b + 12;
  do {
    const uint32_t tid = uint32_t(timer.readtimer());
    for (int b = 0; b < 10; ++b) {
      const int f = full[b];
      const uint16_t band = uint16_t(b * 960);
      if (f > 0 && f <= 12) {
        // Bottom row first, or a row would be overwritten before it was copied. At f = 9 rows 10
        // to 3 move down one and source row 3 fills row 3.
        for (int row = 10; row >= 12 - f; --row)
          latch_copy(uint16_t(to + band + (row + 1) * 80), uint16_t(to + band + row * 80), 80);
        latch_copy(uint16_t(to + band + (12 - f) * 80), uint16_t(from + band + (12 - f) * 80), 80);
      }
      --full[b];
    }
    while (timer.elapsed(tid, uint32_t(timer.readtimer())) < 30) {
    }
  } while (full[9] != 0);
}

}  // namespace vq
