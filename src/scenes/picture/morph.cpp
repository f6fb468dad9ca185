#include "scenes/picture/morph.h"

#include <cmath>
#include <cstring>

#include "machine/driverstate.h"
#include "machine/helpers.h"
#include "machine/seg.h"
#include "machine/timer.h"
#include "scenes/picture/asmorph.h"
#include "video/xgraf.h"

namespace vq {
namespace {
void setword(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
uint16_t word(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}
}  // namespace

namespace morphing {

void loaddata(uint8_t* ptr, datafile_C& fp, uint16_t number) {
  fp.read(ptr, 3u * number);
}

// Writes only the high byte of each position; the fraction and the step are 0 because morph
// cleared the areas beforehand.
void makefirst(uint8_t* x, uint8_t* y, uint8_t* f, const uint8_t* raw, uint16_t pix) {
  for (uint32_t i = 0; i < pix; ++i) {
    x[4 * i + 1] = raw[3 * i];
    y[4 * i + 1] = raw[3 * i + 1];
    f[4 * i + 1] = raw[3 * i + 2];
  }
}

void finddiff(uint8_t* x, uint8_t* y, uint8_t* f, const uint8_t* raw, uint16_t pix, int16_t steps) {
  uint8_t* const area[3] = {x, y, f};
  for (uint32_t i = 0; i < pix; ++i)
    for (int a = 0; a < 3; ++a) {
      uint8_t* rec = area[a] + 4 * i;
      // Aim at the middle of the target value, so the rounding of the steps never misses it.
      const int32_t d = int32_t(raw[3 * i + a]) * 256 + 128 - int32_t(word(rec));
      // From 10.0 (2560) to 21 in 96 steps, d is 5504 - 2560 = 2944 and the step 30, ending at
      // 5440, which is 21.25 and shows as 21. Truncation loses less than one unit a step, so the
      // cap of 96 in stepcount keeps the error under the 128 of margin. Negative steps work
      // because the 16-bit sums wrap.
      setword(rec + 2, uint16_t(int32_t(std::trunc(double(d) / steps))));
    }
}

int16_t stepcount(int16_t relspeed) {
  int16_t steps = int16_t(relspeed * 0.5);
  steps = min<int16_t>(steps, 96);
  // A machine slower than 2 would get no steps at all.
  return max<int16_t>(steps, 1);
}

namespace {
// A transition's steps, and the wait for its share of the time: calls of their own, since
// from the scene, which holds buffers to free, a page sends every call that may throw
// through its JavaScript.
[[gnu::noinline]] void advance(int16_t steps) {
  for (int s = 0; s < steps; ++s) {
    asmorph::gomorph();
    asmorph::drawmorph();
  }
}
[[gnu::noinline]] void waitshare(uint32_t estart, float acc) {
  while (float(timer.elapsed(estart, uint32_t(timer.readtimer()))) < acc) {
  }
}
}  // namespace

}  // namespace morphing

void morph() {
  using namespace morphing;
  seg_C buffer(65536);
  seg_C tri(196608);
  uint8_t* const t1 = tri.ptr;
  uint8_t* const t2 = tri.ptr + 0x10000;
  uint8_t* const t3 = tri.ptr + 0x20000;
  std::memset(buffer.ptr, 0, 65536);
  std::memset(t1, 0, 65536);
  std::memset(t2, 0, 65536);
  std::memset(t3, 0, 65536);
  asmorph::mobuffer = buffer.ptr;
  asmorph::mo192 = t1;
  setpalette(datafile::morphpal.name);

  // The start-up check has made sure of the header and the pictures.
  datafile_C fp(datafile::morphpoints);
  uint8_t head[datafile::morphpoints.size];
  const bool header = fp.read(head, sizeof head) == sizeof head;
  const uint8_t ant = head[0];
  const uint16_t pix = word(head + 1);
  if (!header || pix == 0 || pix > 16384) return;
  seg_C raw(3 * int32_t(pix));
  loaddata(raw.ptr, fp, pix);
  asmorph::pixies = pix;
  makefirst(t1, t2, t3, raw.ptr, pix);

  const uint32_t estart = uint32_t(timer.readtimer());
  const int32_t e = timer.elapsed(musicstart, estart);
  const float left = float((25500 - e - 4500) / 10.0);
  float acc = 0;
  const int16_t steps = stepcount(relspeed);

  loaddata(raw.ptr, fp, pix);
  finddiff(t1, t2, t3, raw.ptr, pix, steps);
  for (int count = 1; count <= ant; ++count) {
    advance(steps);
    if (ant > count) {
      loaddata(raw.ptr, fp, pix);
      finddiff(t1, t2, t3, raw.ptr, pix, steps);
    }
    // The first and the last-but-one transitions get two shares of the time.
    acc += left;
    if (count == 1 || count == ant - 1) acc += left;
    waitshare(estart, acc);
  }
}

}  // namespace vq
