#include "scenes/terrain/model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "machine/datafile.h"
#include "machine/driverstate.h"
#include "machine/fmath.h"
#include "machine/restart.h"
#include "pc/pc.h"
#include "scenes/terrain/asmdraw.h"
#include "video/xgraf.h"

namespace vq {

uint16_t* sw_fp = nullptr;
VQ_RESTARTS(sw_fp);

namespace {
// A frame's passes as video words.
uint32_t words[240 * 80];
VQ_RESTARTS(words);

constexpr float kPi = 3.14159265358979f;

// Keeps the window, which starts 128 cells before the position, inside the world, so that no
// cell outside it is ever read.
int32_t inside(int32_t v, int32_t hi) {
  return v < kMinPos ? kMinPos : v > hi ? hi : v;
}

int16_t trunc16(float v) {
  return int16_t(int32_t(v));
}
}  // namespace

cam_C::cam_C() : area(65536) {}

void cam_C::setangle() {
  camx = 4230;
  camz = 4485;
  maxz = 3650;
}

model_C::model_C() : map(65536) {
  pc::set_new_handler(newhandler);
  allwlen = static_cast<uint16_t*>(pc::heap_new(3 * 240 * sizeof(uint16_t)));
  maxilen = static_cast<float*>(pc::heap_new(3 * sizeof(float)));
  minilen = static_cast<float*>(pc::heap_new(3 * sizeof(float)));
  // Views 1 and 2 fill fewer rows; the rest read as distance 0.
  std::memset(allwlen, 0, 3 * 240 * sizeof(uint16_t));
  std::memset(maxilen, 0, 3 * sizeof(float));
  std::memset(minilen, 0, 3 * sizeof(float));
  screenseg = 0xA000;
  pageno = 0;
  player[0].rc = &coor[0];
  player[1].rc = &coor[1];
  calclen(7000, 2885, 2250, 0, 240);
  calclen(4485, 4230, 3650, 2, 88);
  calclen(4485, 4230, 3650, 1, 110);
  for (int t = 0; t < 256; ++t) SWAPT[t] = uint16_t(0xC000 + ((t & 31) << 3) + ((t & 0xE0) << 6));
  sw_fp = sw_ptr;
}

model_C::~model_C() {
  pc::heap_delete(allwlen);
  pc::heap_delete(maxilen);
  pc::heap_delete(minilen);
}

void model_C::calclen(float camz, float camx, float maxz, int camangle, int h) {
  for (int count = h - 1; count >= 0; --count) {
    const float d = camx - float(count) * maxz / float(h);
    const float len = camz / d * camx;
    if (count == h - 1) maxilen[camangle] = len;
    allwlen[camangle * 240 + count] = uint16_t(len / maxilen[camangle] * 65535.99f);
    if (count == 0) minilen[camangle] = float(int32_t(len));
  }
}

void model_C::load(const char* filnavn) {
  datafile_C(filnavn).read(map.ptr, 65536);  // cells past the end of a short file are 0
  for (cam_C& c : cam) c.lastx = c.lasty = -1000000;
}

void model_C::camangle(int nview) {
  view = uint8_t(nview);
  for (cam_C& c : cam) {
    c.setangle();
    c.maxl = maxilen[view];
    c.wlen = allwlen + 240 * view;
  }
}

void model_C::setpos(int camno, int32_t nyx, int32_t nyy) {
  nyx = inside(nyx, kMaxPosX);
  nyy = inside(nyy, kMaxPosY);
  const int32_t cx = (nyx - 32768) >> 8, cy = (nyy - 32768) >> 8;
  MAPSEG = map.ptr;
  WINSEG = cam[camno].area.ptr;
  SWX = uint16_t(cx);
  for (int32_t y = cy; y < cy + 256; ++y) {
    SWY = uint16_t(y);
    hswap();
  }
  cam[camno].lastx = cx;
  cam[camno].lasty = cy;
}

void model_C::swapmap(uint8_t* ptr, int32_t nyx, int32_t nyy, int32_t& oldx, int32_t& oldy) {
  nyx = inside(nyx, kMaxPosX);
  nyy = inside(nyy, kMaxPosY);
  const int32_t cx = (nyx - 32768) / 256, cy = (nyy - 32768) / 256;
  const int64_t ox = oldx, oy = oldy;  // wide: any stored corner, however far off
  MAPSEG = map.ptr;
  WINSEG = ptr;
  // Only rows and columns inside the new window are copied: of a longer range that is its
  // last 256 entering at the far side, the whole window at the near side.
  auto rows = [&](int64_t from, int64_t to) {
    from = std::max<int64_t>(from, cy);
    to = std::min<int64_t>(to, cy + 255);
    SWX = uint16_t(cx);
    for (int64_t y = from; y <= to; ++y) {
      SWY = uint16_t(y);
      hswap();
    }
  };
  auto columns = [&](int64_t from, int64_t to) {
    from = std::max<int64_t>(from, cx);
    to = std::min<int64_t>(to, cx + 255);
    SWY = uint16_t(cy);
    for (int64_t x = from; x <= to; ++x) {
      SWX = uint16_t(x);
      vswap();
    }
  };
  rows(oy + 256, cy + 255);  // entering at the far side
  rows(cy, oy - 1);          // at the near side
  columns(ox + 256, cx + 255);
  columns(cx, ox - 1);
  oldx = cx;
  oldy = cy;
}

void model_C::draw() {
  drawover(coor[0].x, coor[0].y);
}

void model_C::drawover(int32_t xposl, int32_t yposl) {
  xposl = inside(xposl, kMaxPosX);
  yposl = inside(yposl, kMaxPosY);
  cam_C& c = cam[0];
  swapmap(c.area.ptr, xposl, yposl, c.lastx, c.lasty);
  const float phi = float(c.angle) * kPi / 4096;
  const float co = vq::cos(phi), si = vq::sin(phi);
  const float len = c.maxl;
  const int32_t wdx = trunc16(len * co), wdy = trunc16(len * si);
  const int32_t wnx = trunc16(-si * 32767), wny = trunc16(co * 32767);
  const uint16_t ex = uint16_t(uint16_t(xposl) + trunc16(-len * co / 3));
  const uint16_t ey = uint16_t(uint16_t(yposl) + trunc16(-len * si / 3));

  // Each plane samples its quarter of a byte-column step along the row: plane k's start is
  // moved by (winx80, winy80) / 320, / 160 and / 107 for k = 1, 2, 3; constant divisors, so
  // multiplications.
  struct Row {
    uint16_t u[4], v[4];  // the start of each plane's samples
    uint16_t qinx, qiny;
  };
  Row rows[240];
  for (int i = 0; i < 240; ++i) {
    const int32_t w = c.wlen[i];
    const int32_t idx = w * wdx / 65536, idy = w * wdy / 65536;
    const int32_t winx80 = w * wnx / 65536, winy80 = w * wny / 65536;
    Row& r = rows[i];
    const uint16_t lx = uint16_t(ex + idx), ly = uint16_t(ey + idy);
    r.u[0] = lx;
    r.v[0] = ly;
    r.u[1] = uint16_t(lx + winx80 / 320);
    r.v[1] = uint16_t(ly + winy80 / 320);
    r.u[2] = uint16_t(lx + winx80 / 160);
    r.v[2] = uint16_t(ly + winy80 / 160);
    r.u[3] = uint16_t(lx + winx80 / 107);
    r.v[3] = uint16_t(ly + winy80 / 107);
    r.qinx = uint16_t(winx80 / 80);
    r.qiny = uint16_t(winy80 / 80);
  }

  // One pass per plane, or per pair of planes on slow machines: the Map Mask changes at most
  // four times a frame. The page's rows follow one another in the plane, so each pass is one
  // run, the same bytes in the same order as a draw80 a row; all passes go to the machine
  // together, as video words (byte p of a word for plane p).
  constexpr uint8_t fast_masks[4] = {0x1, 0x2, 0x4, 0x8}, slow_masks[2] = {0x3, 0xC};
  const bool fast = relspeed >= 200;
  uint8_t* const bytes = reinterpret_cast<uint8_t*>(words);
  DRWIN = c.area.ptr;
  DRSEG = screenseg;
  if (fast) {
    for (int i = 239; i >= 0; --i) {
      const Row& r = rows[i];
      sample80x4(words + (239 - i) * 80, r.u, r.v, r.qinx, r.qiny);
    }
    // As the last row of the last pass leaves them.
    DRU = rows[0].u[3];
    DRV = rows[0].v[3];
    DRDU = rows[0].qinx;
    DRDV = rows[0].qiny;
  } else {
    for (int k = 0; k < 4; k += 2) {
      uint8_t* out = bytes + k;
      for (int i = 239; i >= 0; --i, out += 4 * 80) {
        const Row& r = rows[i];
        DRU = r.u[k];
        DRV = r.v[k];
        DRDU = r.qinx;
        DRDV = r.qiny;
        sample80(out, 4);
        for (int b = 0; b < 80; ++b) out[4 * b + 1] = out[4 * b];
      }
    }
  }
  pc::vwrite_planes(uint16_t((DRSEG - 0xA000) << 4), 240 * 80, words, 240 * 80, 1,
                    fast ? fast_masks : slow_masks, fast ? 4 : 2);
  DROFF = uint16_t(39 + 240 * 80);
}

void model_C::newpage() {
  yoffset((screenseg - 0xA000) / 5);
  screenseg = uint16_t(screenseg + 0x4B0);
  ++pageno;
  if (screenseg == 0xAE10) {
    screenseg = 0xA000;
    pageno = 0;
  }
}

}  // namespace vq
