/*
 * Writes text to standard output and flushes it at once, keeping the first failure's errno for the
 * report and status at exit.
 */
#include "host/stdout.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

namespace {
std::atomic<int> g_error{0};  // the first failed write's errno
}  // namespace

void put_stdout(std::string_view s) {
  errno = 0;
  if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size() || std::fflush(stdout) != 0) {
    int none = 0;
    // Stores only while g_error is still 0; EIO stands in when errno stayed 0.
    g_error.compare_exchange_strong(none, errno ? errno : EIO);
  }
}

int stdout_checked(int status) {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    int none = 0;
    g_error.compare_exchange_strong(none, errno ? errno : EIO);
  }
  if (!g_error.load()) return status;
  std::fprintf(stderr, "velvetquarry: cannot write standard output (%s)\n",
               std::strerror(g_error.load()));
  // So 130 stays 130, while 0 or 1 becomes 2.
  return status >= 128 ? status : 2;
}

}  // namespace host
