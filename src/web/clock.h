// The real clock in a page: machine time paced to the browser's monotonic clock. The machine
// sleeps by returning to the browser, whose timers wake it no sooner than 4 ms later, so it
// sleeps only when at least that far ahead (and a sleep's usual lateness); a smaller lead is
// made up by the next sleep. A page is often late to wake the machine: the clock then lets
// it trail by up to a few frames and catch up, rather than lose that time.
#pragma once

#include <cstdint>

#include "host/paced.h"

namespace web {

class WebClock : public host::PacedClock {
 public:
  static constexpr double kMinSleepMs = 4.0;
  static constexpr double kMaxBehindMs = 100.0;

  WebClock() { start_at(0); }
  // From now on the browser's clock reads machine time `t`.
  void start_at(uint64_t t) override;

  uint64_t now() override;
  void wait_until(uint64_t t) override;
  uint32_t time_of_day(uint64_t t) override;

  // While paused the clock stands still; the pause does not count once it is over.
  void pause(bool p);
  bool paused() const { return paused_; }

 private:
  double base_ms_ = 0;  // browser time of machine time 0
  double paused_at_ms_ = 0;
  bool paused_ = false;
  double overshoot_ms_ = 1.0;  // how late a sleep ends, on average
  double behind_ms_ = 0;       // how far the machine trails the browser's clock
};

// The browser's monotonic clock in milliseconds.
double browser_ms();
// Returns to the browser for at least `ms` (0: just let it run what waits), then goes on.
void yield_to_browser(double ms);
// How long the machine has kept the browser waiting.
double since_yield_ms();
// How many times the machine has returned to the browser: the page's script runs only then,
// so what it queues can change only between two counts.
unsigned yields();

}  // namespace web
