// CPU time for benchmarks that compare it with wall or song time.
#pragma once

#include <sys/resource.h>
#include <time.h>

namespace vqbench {

// Seconds of user and system time of the process (RUSAGE_SELF) or this thread (RUSAGE_THREAD).
inline double cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// This thread's CPU time at nanosecond resolution: the cores are shared, and time spent
// waiting for one is not the measured code's cost.
inline double thread_cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace vqbench
