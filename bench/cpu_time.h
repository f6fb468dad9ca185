// CPU time for benchmarks that compare it with wall or song time.
#pragma once

#include <sys/resource.h>

namespace vqbench {

// Seconds of user and system time of the process (RUSAGE_SELF) or this thread (RUSAGE_THREAD).
inline double cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace vqbench
