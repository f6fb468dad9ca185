#include "scenes/picture/dune.h"

#include <cmath>

#include "machine/datafile.h"
#include "machine/driverstate.h"
#include "machine/fmath.h"
#include "machine/helpers.h"
#include "machine/seg.h"
#include "machine/timeline.h"
#include "machine/timer.h"
#include "scenes/picture/asmdune.h"
#include "video/xgraf.h"

namespace vq {
namespace relief {

namespace {
// Row and column offsets of one layer, each 64 * (1 + a sum of two sines).
uint16_t layer(double r1, double rf1, double r2, double rf2, double c1, double cf1, double c2,
               double cf2, double c) {
  const int row = int(std::trunc(64.0 * (1.0 + r1 * vq::sin(rf1 * c) + r2 * vq::sin(rf2 * c))));
  const int col =
      int(std::trunc(64.0 * (1.0 + c1 * vq::sin(cf1 * c) + c2 * vq::sin(cf2 * c)) + 32.0));
  return uint16_t(row * 512 + col);
}
}  // namespace

VQ_FRAME_CALL("vq_relief_frame") void drawall(double count) {
  asmdune::dunepl1 = layer(0.4, 1.0, 0.6, 1.5, 0.5, 0.8, 0.5, 2.0, count);
  asmdune::dunepl2 = layer(0.7, 1.3, 0.3, 1.9, 0.3, 1.9, 0.7, 1.3, count);
  asmdune::dunepl3 = layer(0.5, 0.6, 0.5, 1.3, 0.8, 1.6, 0.2, 2.4, count);
  asmdune::makeplasma();
  asmdune::drawrelieff();
}

int32_t fadeterm(int32_t now, int32_t msek, int32_t k) {
  const int32_t fadin = msek / 5;
  const int32_t fadout = int32_t(std::trunc(msek * 0.8));
  if (fadin <= 0) return 0;  // no fades fit: dark
  if (fadin >= now) k = int32_t(std::trunc(now * 64.0 / fadin));
  // The fade-out lasts as long as the fade-in.
  if (fadout <= now) k = int32_t(std::trunc((msek - now) * 64.0 / fadin));
  return k;
}

void gomorph(int32_t msek, int32_t start) {
  const int32_t diff = timer.elapsed(uint32_t(start), uint32_t(timer.readtimer()));
  msek -= diff;
  // Too short for its fades (the scene started late): the phase is over.
  if (msek < 5) return;
  int32_t k = 0, now;
  do {
    now = timer.elapsed(uint32_t(start), uint32_t(timer.readtimer())) - diff;
    k = fadeterm(now, msek, k);
    asmdune::duneplus = uint16_t(k * 257);
    drawall(now / 3000.0 + 45.0);
  } while (now < msek);
}

}  // namespace relief

void dune() {
  using namespace relief;
  setrgbdefault();
  seg_C map(204800);
  seg_C buffer(65536);
  seg_C lighting(65536);
  asmdune::dune_map = map.ptr;
  asmdune::dune_buffer = buffer.ptr;
  asmdune::dune_light = lighting.ptr;
  mode13();
  fixlight(lighting.ptr);

  const int32_t start = timer.readtimer();
  const int32_t gone = timer.elapsed(musicstart, uint32_t(timer.readtimer()));
  // A scene that starts after its end gets no phases at all.
  const int32_t left =
      gone < timeline::kDuneEnd ? int32_t(uint32_t(timeline::kDuneEnd - gone) / 3) : 0;

  setpal(0);
  loadplasma(map.ptr, datafile::plasma1.name, 0);
  flip(map.ptr);
  gomorph(left, start);

  setpal(1);
  flip(map.ptr);
  gomorph(2 * left, start);

  setpal(2);
  loadplasma(map.ptr, datafile::plasma2.name, 1);
  gomorph(3 * left, start);
}

}  // namespace vq
