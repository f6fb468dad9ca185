// The time base: the tick count and its conversion into scene time units.
#pragma once

#include <cstdint>

namespace vq {

// Tick interrupts since program start; written only by the tick interrupt.
extern int32_t ticks;

class timer_C {
 public:
  timer_C();
  ~timer_C();
  timer_C(const timer_C&) = delete;
  timer_C& operator=(const timer_C&) = delete;
  int32_t readtimer();
  int32_t elapsed(uint32_t start, uint32_t stop);
};

extern timer_C& timer;

void timer_construct();
void timer_destroy();

// Tells the machine that the song clock counts scene units from the tick count `start`.
void start_song_clock(uint32_t start);

}  // namespace vq
