/*
 * Programs the tick rate and converts spans of the tick count into scene time units, for both the
 * busy wait and the song clock. The count itself advances in the interrupt 08h routine.
 */
#include "machine/timer.h"

#include <cmath>

#include "machine/restart.h"
#include "machine/static_object.h"
#include "machine/timebase.h"
#include "pc/pc.h"

namespace vq {

int32_t ticks = 0;
VQ_RESTARTS(ticks);

namespace {
StaticObject<timer_C> g_timer;
pc::FarAddr oldhandler;
VQ_RESTARTS(g_timer, oldhandler);
}  // namespace

constinit timer_C& timer = g_timer.get();

void timer_construct() {
  g_timer.construct();
}
void timer_destroy() {
  g_timer.destroy();
}

timer_C::timer_C() {
  pc::out8(0x43, 0x36);
  pc::out8(0x40, timebase::kTickDivisor & 0xFF);
  pc::out8(0x40, timebase::kTickDivisor >> 8);
  oldhandler = pc::getvect(0x1C);
}

timer_C::~timer_C() {
  pc::out8(0x43, 0x36);
  // The timer chip takes a divisor of 0 as 65536, which brings back the standard rate of about
  // 18.2 Hz.
  pc::out8(0x40, 0x00);
  pc::out8(0x40, 0x00);
  if (!oldhandler.null()) pc::setvect(0x1C, oldhandler);
}

void start_song_clock(uint32_t start) {
  pc::song_clock_start([start] { return int64_t(timer.elapsed(start, uint32_t(ticks))); });
}

void timer_C::waitfor(uint32_t start, int32_t units) {
  while (elapsed(start, uint32_t(readtimer())) < units) {
  }
}

int32_t timer_C::elapsed(uint32_t start, uint32_t stop) {
  // 120 ticks give 1002.85, cut to 1002 units; a stop before start gives a negative span.
  const double d = (double(stop) - double(start)) * timebase::kUnitsPerTick;
  const double t = std::trunc(d);
  // Beyond the signed 32-bit range only the low 32 bits are kept.
  if (t >= -2147483648.0 && t < 2147483648.0) return int32_t(t);
  // fmod keeps the sign of t, so a negative remainder is raised by 2^32: -2147483649 becomes
  // 2147483647.
  const double m = std::fmod(t, 4294967296.0);
  return int32_t(uint32_t(int64_t(m < 0 ? m + 4294967296.0 : m)));
}

}  // namespace vq
