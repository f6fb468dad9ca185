/*
 * Plays one timed scene: loads the world and palette, redraws until the music clock reaches the
 * scene's end, then holds the last picture. Each frame derives position and heading afresh from
 * elapsed time through surfpath; only the steering terms accumulate between frames.
 */
#include "scenes/terrain/surface.h"

#include <cmath>
#include <cstdint>

#include "machine/datafile.h"
#include "machine/driverstate.h"
#include "machine/fmath.h"
#include "machine/keyscan.h"
#include "machine/restart.h"
#include "machine/timeline.h"
#include "machine/timer.h"
#include "scenes/terrain/model.h"
#include "video/xgraf.h"

namespace vq {

float surfx = 0, surfy = 0, surfv = 0, surfdv = 0, surfddv = 0;
VQ_RESTARTS(surfx, surfy, surfv, surfdv, surfddv);

namespace {
constexpr double kTwoPi = 6.283185307179586;

// Truncated to 32 bits; a value out of range (keys held for minutes) wraps instead of
// being undefined.
int32_t trunc32(double v) {
  if (!std::isfinite(v)) return 0;
  // The remainder fits 64 bits and the last cast wraps: 3000000000 gives -1294967296.
  return int32_t(int64_t(std::fmod(std::trunc(v), 4294967296.0)));
}
}  // namespace

void surfpath(float pro, float dv, float& x, float& y, float& v) {
  const float vpro = 4 * pro;
  v = 3048 * vpro - 2048 + dv;
  const float maxf = 3000 * pro;
  // At pro = 1 this is 3000 + 433000 + 7000 = 443000, still below kMaxPosX.
  x = float(maxf * vq::cos(kTwoPi * vpro) + 433000 * pro + 7000);
  y = float(maxf * vq::sin(kTwoPi * vpro) + 78500);
}

void surface() {
  model_C model;
  model.camangle(0);
  model.load(datafile::world.name);
  surfx = 70000;
  surfy = 78500;
  surfv = -2048;
  surfdv = 0;
  // Fills the whole window from the map, so it must follow load; draw then copies only rows and
  // columns that enter.
  model.setpos(0, trunc32(surfx), trunc32(surfy));
  setpalette(datafile::worldpal.name);
  const uint32_t estart = uint32_t(timer.readtimer());
  const uint32_t left = uint32_t(timeline::kSurfaceEnd - timer.elapsed(musicstart, estart));
  surfddv = 0;

  uint32_t now = estart;
  do {
    now = uint32_t(timer.readtimer());
    // Entered at the very end, the slot has no length: the path's end.
    const double t = left ? double(timer.elapsed(estart, now)) / double(left) : 1.0;
    const float pro = float(vq::pow(t < 0 ? 0 : t, 1.4) * 0.83 + 0.17);
    surfpath(pro, surfdv, surfx, surfy, surfv);
    model.player[0].rc->x = trunc32(surfx);
    model.player[0].rc->y = trunc32(surfy);
    // Dropping the high bits loses only whole turns: 65536 is 8 turns of 8192.
    model.cam[0].angle = uint16_t(trunc32(surfv));
    model.draw();
    model.newpage();
    if (pressed[kLeft]) surfddv -= 0.5f;
    if (pressed[kRight]) surfddv += 0.5f;
    // The rate outlives the key press: the heading keeps turning by surfddv a frame until the
    // opposite key cancels it.
    surfdv += surfddv;
  } while (uint32_t(timer.elapsed(musicstart, now)) < uint32_t(timeline::kSurfaceEnd));

  const uint32_t held = uint32_t(timer.readtimer());
  while (timer.elapsed(held, uint32_t(timer.readtimer())) < timeline::kSurfaceHold) {
  }
}

}  // namespace vq
