/*
 * Derives machine time from a steady clock by subtracting a base, which is moved forward after
 * each pause. One mutex guards the state, and a change of pause or release wakes the waiting
 * threads to look again.
 */
#include "host/realtime.h"

#include <ctime>

namespace host {

void RealTime::start_at(uint64_t t) {
  std::lock_guard lk(mu_);
  base_ = Clock::now() - std::chrono::nanoseconds(t);
  // If already paused, the frozen clock then reads about `t` too.
  paused_at_ = Clock::now();
}

uint64_t RealTime::since_base(Clock::time_point tp) const {
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(tp - base_).count();
  return ns < 0 ? 0 : uint64_t(ns);
}

uint64_t RealTime::now() {
  std::lock_guard lk(mu_);
  return since_base(paused_ ? paused_at_ : Clock::now());
}

void RealTime::wait_until(uint64_t t) {
  std::unique_lock lk(mu_);
  while (!released_) {
    if (paused_) {
      cv_.wait(lk);
      continue;
    }
    // Worked out afresh on each pass, because a pause during the wait moves base_.
    const Clock::time_point deadline = base_ + std::chrono::nanoseconds(t);
    if (Clock::now() >= deadline) return;
    cv_.wait_until(lk, deadline);
  }
}

uint32_t RealTime::time_of_day(uint64_t) {
  return uint32_t(std::time(nullptr));
}

void RealTime::set_paused(bool p) {
  {
    std::lock_guard lk(mu_);
    if (p == paused_) return;
    // Paused at 10 s and resumed at 14 s, base_ moves by 4 s and the clock goes on from 10.
    if (p)
      paused_at_ = Clock::now();
    else
      base_ += Clock::now() - paused_at_;  // the pause does not count
    paused_ = p;
  }
  cv_.notify_all();
}

bool RealTime::paused() const {
  std::lock_guard lk(mu_);
  return paused_;
}

void RealTime::hold_while_paused() {
  std::unique_lock lk(mu_);
  cv_.wait(lk, [this] { return !paused_ || released_; });
}

void RealTime::release() {
  {
    std::lock_guard lk(mu_);
    released_ = true;
  }
  cv_.notify_all();
}

}  // namespace host
