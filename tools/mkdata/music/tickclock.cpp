#include "mkdata/music/tickclock.h"

#include <cmath>
#include <cstdlib>

namespace mkdata::tickclock {

namespace {

struct Clock {
  const std::vector<Stamp>* stamps;  // every event time of the song, ascending
  size_t next = 0;                   // the first stamp not dispatched yet
  bool empty_pass = false;           // the next interrupt dispatches nothing
  int k = 0;                         // interrupts so far
  uint32_t us = 0, timer = 0, tick_us = kInitialTickUs;
  void step() {
    ++k;
    us += kInterval;
    if (us > tick_us) {
      const uint32_t n = us / tick_us;
      us -= n * tick_us;
      timer += n;
    }
  }
  // Runs to the interrupt that dispatches `tick`: the player starts after the calibration
  // and dispatches one time stamp per interrupt, the earliest pending one.
  void run_to(uint32_t tick) {
    for (;;) {
      step();
      if (k < kCalibrationInterrupts + 1) continue;
      if (empty_pass) {
        empty_pass = false;
        continue;
      }
      const bool pending = next < stamps->size() && (*stamps)[next].tick <= timer;
      if (pending) {
        const Stamp& st = (*stamps)[next++];
        empty_pass = st.empty_pass_after;
        if (st.tick >= tick) return;
      } else if (timer >= tick && (next == stamps->size() || (*stamps)[next].tick > tick)) {
        return;
      }
    }
  }
};

// Interrupts a section of `ticks` takes at `tick_us`, from a clock state.
int section_end(Clock c, uint32_t target_tick, uint32_t tick_us) {
  c.tick_us = tick_us;
  c.run_to(target_tick);
  return c.k;
}

}  // namespace

uint32_t count_in_ticks() {
  const std::vector<Stamp> none;
  Clock c{&none};
  while (c.k < kCalibrationInterrupts + 1) c.step();
  return c.timer;
}

int interrupt_at_units(int32_t units) {
  return kCalibrationInterrupts + int(std::ceil(double(units) / kUnitsPerInterrupt));
}

std::vector<Placed> place(const std::vector<Section>& sections, int32_t end_units, int division,
                          const std::vector<Stamp>& stamps) {
  std::vector<Placed> out;
  Clock c{&stamps};
  uint32_t tick = 0;
  for (size_t i = 0; i < sections.size(); ++i) {
    c.run_to(tick);  // the section's tempo event is dispatched here
    const uint32_t end_tick = tick + sections[i].ticks;
    const int32_t goal_units = i + 1 < sections.size() ? sections[i + 1].start_units : end_units;
    const int goal = interrupt_at_units(goal_units);
    // First guess from the average rate, then the nearest whole tick length.
    const double need = double(goal - c.k) * kInterval / double(end_tick - c.timer);
    uint32_t best = uint32_t(std::max(1.0, need)), best_err = ~0u;
    for (uint32_t t = best > 3 ? best - 3 : 1; t <= best + 3; ++t) {
      const uint32_t err = uint32_t(std::abs(section_end(c, end_tick, t) - goal));
      if (err < best_err) best_err = err, best = t;
    }
    if (sections[i].fixed_tick_us) best = sections[i].fixed_tick_us;
    out.push_back(Placed{tick, best * uint32_t(division), c.k});
    c.tick_us = best;
    tick = end_tick;
  }
  return out;
}

}  // namespace mkdata::tickclock
