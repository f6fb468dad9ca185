/*
 * Times the machine thread's run and words the closing report. Start and end must be called on the
 * same thread, because the CPU clock read is the calling thread's own; line() needs both
 * durations, so it comes after machine_ended().
 */
#include "host/stats.h"

#include <time.h>

#include <cstdio>

namespace host {

namespace {
double clock_s(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
}  // namespace

void Stats::machine_started() {
  cpu0_ = clock_s(CLOCK_THREAD_CPUTIME_ID);
  wall0_ = clock_s(CLOCK_MONOTONIC);
}

void Stats::machine_ended() {
  cpu_s_ = clock_s(CLOCK_THREAD_CPUTIME_ID) - cpu0_;
  wall_s_ = clock_s(CLOCK_MONOTONIC) - wall0_;
}

void Stats::picture(uint64_t due_ns, uint64_t host_ns, uint64_t frame_ns) {
  ++pictures_;
  ++timed_;
  // The times are unsigned, so a picture ahead of its due time counts as 0 instead of wrapping
  // round.
  const uint64_t late = host_ns > due_ns ? host_ns - due_ns : 0;
  if (late > worst_ns_) worst_ns_ = late;
  if (late > frame_ns) ++late_;
}

std::string Stats::line(double song_s) const {
  char b[256];
  int n = std::snprintf(b, sizeof b,
                        "stats: machine thread %.2f s of CPU in %.2f s (%.1f %% of a core); %llu "
                        "pictures",
                        cpu_s_, wall_s_, 100 * core_share(), (unsigned long long)pictures_);
  std::string s(b, size_t(n));
  // Pictures counted without times leave timed_ at 0, and the lateness part is then left out.
  if (timed_) {
    n = std::snprintf(b, sizeof b, ", %llu more than a frame late (the latest %.2f ms)",
                      (unsigned long long)late_, double(worst_ns_) / 1e6);
    s.append(b, size_t(n));
  }
  if (song_s >= 0 && wall_s_ > 0) {
    n = std::snprintf(b, sizeof b, "; %.1f s of song, %.1f per second", song_s, song_s / wall_s_);
    s.append(b, size_t(n));
  }
  return s;
}

}  // namespace host
