#include "pc/scheduler.h"

namespace pc {

namespace {
// A paced machine reads the host clock at least this often, in accesses.
constexpr uint64_t kPacedCheckEvery = 2048;
// A paced machine may run this far ahead of the host between events before it waits...
constexpr uint64_t kPacedLeadNs = 500000;
// ...and trails the host by at most this much when the host's own work took longer than the
// modelled costs (so a late wake-up of a wait does not cost machine time).
constexpr uint64_t kPacedTrailNs = 2000000;
}  // namespace

uint64_t Scheduler::next_event_time() const noexcept {
  uint64_t t = std::min(pit_.next_tick_time(), next_retrace_);
  if (auto k = kbc_.next_time()) t = std::min(t, *k);
  return t;
}

void Scheduler::recompute_limit() noexcept {
  limit_ = next_event_time();
  if (paced_) limit_ = std::min(limit_, now_ + kPacedCheckEvery * std::max<uint64_t>(mem_ns_, 1));
}

void Scheduler::sync(Sink& sink) {
  if (in_sync_) return;
  in_sync_ = true;
  const bool paced = paced_;
  uint64_t now = now_;
  uint64_t host = 0;
  if (paced) {
    host = time_->now();
    if (now > host + kPacedLeadNs) {
      time_->wait_until(now);
      host = now;
    } else if (host > now + kPacedTrailNs) {
      now = host - kPacedTrailNs;
    }
  }
  for (;;) {
    const Event e = [&] {
      if (next_retrace_ <= pit_.next_tick_time() &&
          (!kbc_.next_time() || next_retrace_ <= *kbc_.next_time()))
        return Event::Retrace;
      if (!kbc_.next_time() || pit_.next_tick_time() <= *kbc_.next_time()) return Event::Tick;
      return Event::Key;
    }();
    const uint64_t te = next_event_time();
    if (te > now) break;
    if (paced && te > host) {  // an event never comes before the host clock reaches it
      time_->wait_until(te);
      host = te;
    }
    sink.event(e, te);
    now = std::max(now, now_);
  }
  now_ = now;
  recompute_limit();
  in_sync_ = false;
}

void Scheduler::advance_to(uint64_t t, Sink& sink) {
  if (paced_) time_->wait_until(t);
  if (t > now_) now_ = t;
  sync(sink);
}

}  // namespace pc
