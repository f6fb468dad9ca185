#include "scenes/voxel/eye.h"

#include <cmath>

#include "machine/datafile.h"
#include "machine/driverstate.h"
#include "machine/fmath.h"
#include "machine/keyscan.h"
#include "machine/seg.h"
#include "machine/timeline.h"
#include "machine/timer.h"
#include "pc/pc.h"
#include "scenes/voxel/voxrender.h"
#include "video/xgraf.h"

namespace vq {

namespace {
constexpr int title_w = 303, title_h = 19;
static_assert(title_w * title_h == datafile::title.size);
constexpr int32_t slot_begin = timeline::kEyeBegin, slot_end = timeline::kEyeEnd;

// The title strip of the page shown at row `shown` to the bottom of video page 1, pixel by
// pixel. Out of line: from the scene, which holds buffers to free, a page would send each of
// these calls through its JavaScript.
[[gnu::noinline]] void keeptitle(int shown) {
  for (int y = 220; y < 240; ++y)
    for (int x = 0; x < 320; ++x) putpixel(x, 240 + y, getpixel(x, shown + y));
}

// Steps of 19,200 bytes, 240 rows, through 0xA000, 0xA4B0 and 0xA960.
uint16_t next_page(uint16_t seg) {
  seg = uint16_t(seg + 0x4B0);
  return seg == 0xAE10 ? 0xA000 : seg;
}
}  // namespace

float zoomf(float pro) {
  float p = pro * 1.1f;
  if (p > 1) p = 1;
  if (p > 0.5f) p = 1 - p;
  float q = (0.5f - p) * 2 - 0.5f;
  // The clamp gives the zoom its plateau: pro 0.5 folds to p 0.45, q becomes -0.4 and then 0, r is
  // 1 and the result 1.252.
  if (q < 0) q = 0;
  float r = 2 * std::sqrt(0.25f - q * q);
  r = vq::pow(r, 0.1f);
  return 25 - r * 23.748f;
}

void drawtitle(uint16_t sseg, const uint8_t* ptr, float pro) {
  int len = int((pro - 0.3f) * 22 * title_w);
  if (len < 0) len = 0;
  if (len > title_w) len = title_w;
  const int xpos = 160 - len / 2;
  const uint16_t start = uint16_t((sseg - 0xA000) * 16 + xpos / 4 + 220 * 80);
  for (int k = 0; k < 4; ++k) {
    const int plane = (xpos + k) & 3;
    // Columns of this plane that lie past plane 3 of the start byte begin one byte on.
    const uint16_t first = uint16_t(start + ((xpos & 3) + k) / 4);
    mapmask(uint8_t(1 << plane));
    const int cols = len > k ? (len - k + 3) / 4 : 0;
    // One plane's bytes as plain stores, where each would be a word merged into.
    pc::vwrite_batch(uint64_t(cols) * title_h, [&](auto put) {
      for (int col = k, b = 0; col < len; col += 4, ++b) {
        const uint8_t* src = ptr + col * title_h;
        uint16_t at = uint16_t(first + b);
        for (int row = 0; row < title_h; ++row, at = uint16_t(at + 80))
          if (src[row]) put(at, src[row]);
      }
    });
  }
}

void eye() {
  seg_C eye(65536);
  seg_C tittel(title_w * title_h);
  setpalette(datafile::eyepal.name);
  readdata(datafile::eyepicture, eye.ptr);
  {
    // Stored by rows, drawn by columns.
    datafile_C f(datafile::title);
    for (int i = 0; i < title_w * title_h; ++i)
      tittel.ptr[(i % title_w) * title_h + i / title_w] = f.byte();
  }
  uint16_t screenseg = 0xA4B0;
  float vin = 0, dvin = 0;

  timer.waitfor(musicstart, slot_begin);
  const uint32_t estart = uint32_t(timer.readtimer());
  // Signed here: entered after the slot's end, the scene shows one frame and goes.
  const int32_t total = slot_end - timer.elapsed(musicstart, estart);
  float pro = 0;
  do {
    pro =
        total > 0 ? float(timer.elapsed(estart, uint32_t(timer.readtimer()))) / float(total) : 1.0f;
    zoomfac = zoomf(pro);
    vin += dvin;
    dvin += float(pressed[kUp] - pressed[kDown]) / 100;
    if (pressed[kLeft]) zoomfac *= 1.01f;
    if (pressed[kRight]) zoomfac /= 1.01f;
    vin += 0.02f;
    visvox(eye.ptr, vin, screenseg, 1);
    drawtitle(screenseg, tittel.ptr, pro);
    yoffset((screenseg - 0xA000) / 5);
    screenseg = next_page(screenseg);
  } while (pro < 1);

  frame();
  const int shown = (screenseg - 0xA000) / 5;
  yoffset(shown);
  // The title strip to the bottom of video page 1; the clearing below takes it again before
  // the slide could show it.
  keeptitle(shown);
  yoffset(480);
  frame();
  mapmask(0x0F);
  pc::vfill(0, 38400, 0);
  for (int i = 0; i < 12; ++i) {
    frame();
    yoffset(480 - 2 * i);
  }
  frame();
  mapmask(0x0F);
  pc::vfill(0, 65536, 0);
}

}  // namespace vq
