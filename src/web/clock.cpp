#include "web/clock.h"

#include <emscripten.h>

#include <cmath>
#include <ctime>

namespace web {

double browser_ms() {
  return emscripten_get_now();
}

void yield_to_browser(double ms) {
  emscripten_sleep(unsigned(ms));
}

void WebClock::start_at(uint64_t t) {
  base_ms_ = browser_ms() - double(t) / 1e6;
  paused_at_ms_ = browser_ms();
}

uint64_t WebClock::now() {
  const double ms = (paused_ ? paused_at_ms_ : browser_ms()) - base_ms_;
  return ms <= 0 ? 0 : uint64_t(ms * 1e6);
}

void WebClock::wait_until(uint64_t t) {
  // Each sleep ends a little late; the next lead is measured from where it really ended.
  while (!released_ && !paused_) {
    const double lead_ms = double(t) / 1e6 - (browser_ms() - base_ms_);
    if (lead_ms < kMinSleepMs) return;
    yield_to_browser(std::floor(lead_ms));
  }
}

uint32_t WebClock::time_of_day(uint64_t) {
  return uint32_t(std::time(nullptr));
}

void WebClock::pause(bool p) {
  if (p == paused_) return;
  if (p)
    paused_at_ms_ = browser_ms();
  else
    base_ms_ += browser_ms() - paused_at_ms_;
  paused_ = p;
}

}  // namespace web
