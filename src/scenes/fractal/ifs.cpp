#include "scenes/fractal/ifs.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "machine/datafile.h"
#include "machine/driverstate.h"
#include "machine/fmath.h"
#include "machine/helpers.h"
#include "machine/keyscan.h"
#include "machine/restart.h"
#include "machine/seg.h"
#include "machine/timeline.h"
#include "machine/timer.h"
#include "pc/pc.h"
#include "scenes/fractal/asmifs.h"
#include "scenes/fractal/branch.h"
#include "video/xgraf.h"

namespace vq {
namespace ifstree {

int16_t lbend[7], rbend[7];
uint16_t lfac[7], rfac[7];
float sizefac = 0, async = 0, rfac1 = 0, rfac2 = 0;
int16_t number = 3;
int16_t* sintab = nullptr;
int16_t* costab = nullptr;
float dv = 0, ddv = 0;
VQ_RESTARTS(lbend, rbend, lfac, rfac, sizefac, async, rfac1, rfac2, number, sintab, costab, dv,
            ddv);

namespace {
constexpr double kPi = 3.14159265358979323846;

// The low byte of a whole angle, however far the spin has wound it.
int angle(float a) {
  return int(std::fmod(std::trunc(double(a)), 256.0)) & 255;
}

static_assert(datafile::ifsfloor.size == 320 * 200);

void loadbackground(uint8_t* orig) {
  readdata(datafile::ifsfloor, orig);
  // The first and the last row stay black, whatever the file holds.
  std::memset(orig, 0, 320);
  std::memset(orig + 63680, 0, 320);
}
}  // namespace

void maketables(int16_t* sin_out, int16_t* cos_out) {
  for (int i = 0; i < 256; ++i) {
    sin_out[i] = int16_t(std::trunc(vq::sin(2 * kPi * i / 256) * 256));
    cos_out[i] = int16_t(std::trunc(vq::cos(2 * kPi * i / 256) * 256));
  }
}

int16_t turn(float pro) {
  float p = pro;
  if (p < 0.4) p = float(p - 0.1);
  if (p < 0) p = 0;
  if (p > 0.5) p = float(1 - p);
  if (p < 0.05) return 0;
  if (p > 0.1) return 200;
  return int16_t(std::trunc(200 * vq::sin((p - 0.05) * 31.41592653589793)));
}

VQ_FRAME_CALL("vq_tree_scale") void scale(const uint8_t* ptr, uint8_t* to, int number) {
  number &= ~1;
  const int blanks = (200 - number) / 2;
  if (blanks) {
    asmifs::writepage32 = to;
    asmifs::blanker(uint16_t(blanks));
  }
  if (number) {
    const uint16_t jump = uint16_t(51200 / number);
    uint16_t first = 0;
    for (int k = 0; k < number; ++k) {
      const int line = first >> 8;
      first = uint16_t(first + jump);
      asmifs::onestrip(ptr + line * 320, to + (blanks + k) * 256);
    }
  }
  if (blanks) {
    asmifs::writepage32 = to + (200 - blanks) * 256;
    asmifs::blanker(uint16_t(blanks));
  }
}

VQ_FRAME_CALL("vq_tree_parameters") void setparameters(float pro) {
  sizefac = float(vq::pow(double(pro), 0.05));
  async = pro / 40;
  pro = float(vq::pow(double(pro), 1.2));
  float s = 1.0f;
  for (int c = 0; c < 7; ++c) {
    const double q = double(c * async + pro);
    lbend[c] = int16_t(std::trunc(vq::sin(q * rfac1) * 130 / number));
    rbend[c] = int16_t(std::trunc(vq::sin(q * rfac2) * -100 / number));
    lfac[c] = uint16_t(std::trunc((vq::sin(q * 57) * 6000 + 52768) * s));
    rfac[c] = uint16_t(std::trunc((vq::sin(q * 39) * 6000 + 52768) * s));
    s = sizefac * s;
  }
}

namespace {
template <int L>
void subtree(uint8_t* plane, uint16_t x, uint16_t y, int vin, uint16_t leng);

// A subtree of level L, unrolled by level. No child is longer than its parent, so a branch
// under one point draws nothing, and nor does anything below it.
template <int L>
[[gnu::always_inline]] inline void grow(uint8_t* plane, uint16_t x, uint16_t y, int vin,
                                        uint16_t leng) {
  if (leng < 256) return;
  vin &= 255;
  asmifs::branch<L>(plane, x, y, costab[vin], sintab[vin], leng, asmifs::skheight);
  if constexpr (L < 7) {
    // Both children start where this branch ended; the last two levels, most of the calls,
    // are drawn in place.
    const uint16_t left = uint16_t(uint32_t(leng) * lfac[L] >> 16);
    const uint16_t right = uint16_t(uint32_t(leng) * rfac[L] >> 16);
    if constexpr (L + 1 >= 6) {
      grow<L + 1>(plane, x, y, vin + lbend[L], left);
      grow<L + 1>(plane, x, y, vin + rbend[L], right);
    } else {
      subtree<L + 1>(plane, x, y, vin + lbend[L], left);
      subtree<L + 1>(plane, x, y, vin + rbend[L], right);
    }
  }
}

template <int L>
void subtree(uint8_t* plane, uint16_t x, uint16_t y, int vin, uint16_t leng) {
  grow<L>(plane, x, y, vin, leng);
}

template <int... L>
void subtree_at(int level, uint8_t* plane, uint16_t x, uint16_t y, int vin, uint16_t leng,
                std::integer_sequence<int, L...>) {
  ((level == L ? subtree<L>(plane, x, y, vin, leng) : void()), ...);
}
}  // namespace

VQ_FRAME_CALL("vq_tree_trunk")
void drawifs(uint16_t xp, uint16_t yp, int vin, uint16_t leng, int level) {
  subtree_at(level, asmifs::segptr, xp, yp, vin, leng, std::make_integer_sequence<int, 8>());
}

void drawtrunks(int height, uint16_t slen, float v) {
  const float plfac = float(256 / number);
  // The trunks start up and left of the centre by the shadow's height, so that their
  // shadows meet at the centre of the screen.
  for (int t = 0; t < number; ++t)
    drawifs(uint16_t((128 - height) * 256), uint16_t((100 - height) * 256), angle(t * plfac + v),
            slen, 0);
}

void drawpage(const uint8_t* orig) {
  asmifs::drawpage32(orig);
}

namespace {
// The frames until the end. A call of its own: from the scene, which holds buffers to free,
// a page sends every call that may throw through its JavaScript.
[[gnu::noinline]] void animate(const uint8_t* orig, uint8_t* buffer, uint32_t vstart,
                               int32_t left) {
  bool done = false;
  while (!done) {
    // Begun after its end, the scene draws one frame at full progress and goes.
    float pro =
        left > 0 ? float(timer.elapsed(vstart, uint32_t(timer.readtimer()))) / float(left) : 1.0f;
    fit(0.0f, pro, 1.0f);
    scale(orig, buffer, turn(pro));
    int height = int(std::trunc(pro * 250 - 70));
    fit(0, height, 7);
    asmifs::skheight = uint16_t(height * 257);
    float slen = min(pro * 10 * 20 * 256, 6912.0f);
    if (pro > 0.9) slen = (1 - pro) * 10 * slen;
    for (int i = 0; i < 10; ++i)
      if (pressed[kF1 + i]) number = int16_t(i + 1);
    setparameters(pro);
    asmifs::segptr = buffer;
    const float v = pro * pro * 1800 + dv;
    dv = dv + ddv;
    ddv = ddv + float(pressed[kRight] - pressed[kLeft]) / 3;
    drawtrunks(height, uint16_t(slen), v);
    drawpage(buffer);
    if (pro >= 1.0f) done = true;
  }
}
}  // namespace

}  // namespace ifstree

void ifs() {
  using namespace ifstree;
  seg_C orig(64000);
  seg_C buffer(65536);
  seg_C sins(512);
  seg_C coss(512);
  sintab = reinterpret_cast<int16_t*>(sins.ptr);
  costab = reinterpret_cast<int16_t*>(coss.ptr);
  maketables(sintab, costab);
  loadbackground(orig.ptr);
  mode13();
  setpalette(datafile::ifspal.name);
  number = random(100) > 80 ? 5 : 3;
  if (random(100) > 95) number = int16_t(random(8) + 1);

  timer.waitfor(musicstart, timeline::kIfsBegin);
  const uint32_t vstart = uint32_t(timer.readtimer());
  // The animation ends on time however late it began.
  const int32_t left =
      int32_t(std::trunc(double(timeline::kIfsEnd) - timer.elapsed(musicstart, vstart)));
  rfac1 = random(100) / 20.0f + 31;
  rfac2 = random(100) / 20.0f + 41;

  animate(orig.ptr, buffer.ptr, vstart, left);
}

}  // namespace vq
