// The time base: the tick count and its conversion into scene time units.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace vq {

// Tick interrupts since program start; written only by the tick interrupt.
extern int32_t ticks;

class timer_C {
 public:
  timer_C();
  ~timer_C();
  timer_C(const timer_C&) = delete;
  timer_C& operator=(const timer_C&) = delete;
  // A check point. Most reads need no call that could unwind, which in a page would go
  // through JavaScript from a scene holding buffers.
  int32_t readtimer() {
    if (!pc::detail::tick_read_quiet()) pc::tick_read_point();
    return ticks;
  }
  int32_t elapsed(uint32_t start, uint32_t stop);
  // Spins until `units` have gone since the tick count `start`. A call of its own: a wait
  // in a scene that holds buffers to free would send every reading through a page's
  // JavaScript, which then runs the exception handling.
  void waitfor(uint32_t start, int32_t units);
};

extern timer_C& timer;

void timer_construct();
void timer_destroy();

// Tells the machine that the song clock counts scene units from the tick count `start`.
void start_song_clock(uint32_t start);

}  // namespace vq
