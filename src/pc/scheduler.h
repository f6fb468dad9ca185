// Machine time and what comes due in it: the start of vertical retrace, the timer chip's
// output and keyboard bytes. Check points call sync(), which brings time up to date and hands
// every due event, in time order and each at its own time, to the machine.
#pragma once

#include <algorithm>
#include <cstdint>

#include "pc/kbc.h"
#include "pc/pit.h"
#include "pc/profile.h"
#include "pc/timesource.h"

namespace pc {

class Scheduler {
 public:
  enum class Event { Retrace, Tick, Key };
  // Where due events go (the machine).
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void event(Event e, uint64_t te) = 0;
  };

  Scheduler(TimeSource& time, const Profile& p, const Pit& pit, const Kbc& kbc)
      : time_(&time),
        paced_(time.paced()),
        mem_ns_(p.mem_ns),
        port_ns_(p.port_ns),
        pit_(pit),
        kbc_(kbc) {}

  uint64_t now() const { return now_; }
  TimeSource& time() { return *time_; }
  // From now on time comes from `t` (the real clock after a fast start).
  void set_time_source(TimeSource& t) {
    time_ = &t;
    paced_ = t.paced();
    recompute_limit();
  }

  // The cost of one video-memory byte; true when a check point is due.
  bool charge_mem() {
    now_ += mem_ns_;
    return now_ >= limit_;
  }
  void charge_port() { now_ += port_ns_; }
  // True when a port access now would find nothing due.
  bool port_free() const { return now_ + port_ns_ < limit_; }
  // How many of `n` runs of `per` video-memory bytes each can be charged before a check
  // point comes due; and the charge of `n` bytes.
  uint32_t mem_runs_free(uint32_t n, uint32_t per) const {
    const uint64_t cost = mem_ns_ * per;
    if (cost == 0) return n;
    if (now_ >= limit_) return 0;
    const uint64_t room = limit_ - now_ - 1;
    if (n * cost <= room) return n;  // most runs fit, and need no division
    const uint64_t k = room / cost;
    return k < n ? uint32_t(k) : n;
  }
  void charge_mem_bytes(uint32_t n) { now_ += mem_ns_ * n; }
  uint64_t mem_cost(uint64_t n) const { return mem_ns_ * n; }

  // The next start of vertical retrace (the machine sets it from the VGA's timing).
  uint64_t next_retrace() const { return next_retrace_; }
  void set_next_retrace(uint64_t t) { next_retrace_ = t; }

  uint64_t next_event_time() const noexcept;
  // Call when an event source changed its next time.
  void recompute_limit() noexcept;

  // Brings time up to date and hands what is due to `sink`. Re-entry (a check point inside
  // an event's handling) returns at once. A throw out of an event's handling leaves in_sync()
  // set: it ends the run, and unwound() clears it (no landing pad on the way, which in a page
  // would send every event through JavaScript).
  void sync(Sink& sink);
  // What sync does when nothing is due and time follows no host clock, without a call that
  // could unwind: true; false, having done nothing, when only sync itself will do.
  bool sync_if_nothing_due() noexcept {
    if (in_sync_ || paced_ || next_event_time() <= now_) return false;
    limit_ = next_event_time();
    return true;
  }
  // An idle skip to `t`: the virtual clock jumps, a paced one waits for the host.
  void advance_to(uint64_t t, Sink& sink);
  // The same on the virtual clock outside a sync, for a `t` before the next event.
  void skip_short_of_events(uint64_t t) noexcept {
    now_ = std::max(now_, t);
    limit_ = next_event_time();
  }
  bool in_sync() const { return in_sync_; }
  // Runs `f` as part of a sync: check points inside it return at once.
  template <class F>
  void exclusive(F&& f) {
    in_sync_ = true;
    f();
    in_sync_ = false;
  }
  // After a throw out of a sync, which ended the run.
  void unwound() { in_sync_ = false; }

  // An interrupt handler runs at the time its interrupt came due and charges what it costs
  // on top of the time it interrupted.
  uint64_t enter_handler(uint64_t te) {
    const uint64_t saved = now_;
    now_ = te;
    return saved;
  }
  void leave_handler(uint64_t saved, uint64_t te) { now_ = saved + (now_ - te); }

  // The event `e` at `te` is being handled: time reaches it.
  void reach(uint64_t te) { now_ = std::max(now_, te); }

 private:
  TimeSource* time_;
  bool paced_;  // time_->paced(), which a source never changes
  uint64_t mem_ns_, port_ns_;
  const Pit& pit_;
  const Kbc& kbc_;
  uint64_t now_ = 0, limit_ = 0;
  uint64_t next_retrace_ = 0;
  bool in_sync_ = false;
};

}  // namespace pc
