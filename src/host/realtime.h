// The real clock: machine time paced to the host's monotonic clock. Pause freezes it, and the
// host's end of the run releases every wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "host/paced.h"

namespace host {

class RealTime : public PacedClock {
 public:
  RealTime() { start_at(0); }

  void start_at(uint64_t t) override;

  uint64_t now() override;
  void wait_until(uint64_t t) override;
  uint32_t time_of_day(uint64_t t) override;

  // Any thread. While paused the clock stands still and waits do not end.
  void set_paused(bool p);
  bool paused() const;
  // Machine thread: returns once the clock is not paused (or the run is ending).
  void hold_while_paused();
  // Any thread: the run is ending; waits return at once from now on.
  void release();

 private:
  using Clock = std::chrono::steady_clock;
  uint64_t since_base(Clock::time_point tp) const;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  Clock::time_point base_;  // the host time of machine time 0
  Clock::time_point paused_at_;
  bool paused_ = false;
  bool released_ = false;
};

}  // namespace host
