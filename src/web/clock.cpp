#include "web/clock.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <ctime>

// clang-format off
// A turn of the browser's event loop with no timer: timers nested as the machine's are wait
// at least 4 ms, where a posted message comes back as soon as the browser has done its work.
EM_ASYNC_JS(void, vq_js_yield, (), {
  const c = Module.vqYield || (Module.vqYield = new MessageChannel());
  await new Promise((done) => {
    c.port1.onmessage = done;
    c.port2.postMessage(0);
  });
});
// clang-format on

namespace web {

namespace {
double last_yield_ms = 0;
unsigned yield_count = 0;
}  // namespace

double browser_ms() {
  return emscripten_get_now();
}

void yield_to_browser(double ms) {
  if (ms <= 0)
    vq_js_yield();
  else
    emscripten_sleep(unsigned(ms));
  last_yield_ms = browser_ms();
  ++yield_count;
}

unsigned yields() {
  return yield_count;
}

double since_yield_ms() {
  return browser_ms() - last_yield_ms;
}

void WebClock::start_at(uint64_t t) {
  base_ms_ = browser_ms() - double(t) / 1e6;
  paused_at_ms_ = browser_ms();
  behind_ms_ = 0;
}

uint64_t WebClock::now() {
  const double ms = (paused_ ? paused_at_ms_ : browser_ms()) - base_ms_ - behind_ms_;
  return ms <= 0 ? 0 : uint64_t(ms * 1e6);
}

void WebClock::wait_until(uint64_t t) {
  // A sleep ends late by about the same each time: it is asked that much shorter.
  while (!paused_) {
    const double lead_ms = double(t) / 1e6 - (browser_ms() - base_ms_);
    if (lead_ms <= 0) {
      // Behind the browser's clock (a late wake-up, a busy page): the machine catches up by
      // running on, as long as it is not too far behind, instead of skipping the time.
      behind_ms_ = std::min(-lead_ms, kMaxBehindMs);
      return;
    }
    behind_ms_ = 0;
    const double ms = std::floor(lead_ms - overshoot_ms_);
    if (ms < kMinSleepMs) return;
    const double before = browser_ms();
    yield_to_browser(ms);
    overshoot_ms_ += 0.125 * ((browser_ms() - before - ms) - overshoot_ms_);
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
