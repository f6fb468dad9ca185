#include "host/ending.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

namespace host {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

std::atomic<int> g_signal{0};
int g_pipe[2] = {-1, -1};
std::mutex g_mu;
pc::Computer* g_computer = nullptr;
std::atomic<bool> g_run_ended{false};
std::thread g_watchdog;

// What the process must leave behind on no way out: a file, then the folder it is in; kept
// in fixed buffers, so that a signal handler can remove them without allocating.
struct Leftover {
  std::atomic<bool> set{false};
  char file[4096] = {}, folder[4096] = {};
};
Leftover g_leftover;

void remove_leftover() {
  if (!g_leftover.set.exchange(false)) return;
  if (g_leftover.file[0]) unlink(g_leftover.file);
  if (g_leftover.folder[0]) rmdir(g_leftover.folder);
}

[[noreturn]] void end_now(int sig) {
  remove_leftover();
  _exit(128 + sig);
}

// Only async-signal-safe work here (an atomic exchange, a write to the pipe): the watchdog
// thread asks the watched computer to end.
extern "C" void on_signal(int sig, siginfo_t* info, void*) {
  // The process's own write to a pipe nobody reads fails with EPIPE, and that is its error; a
  // SIGPIPE sent from outside ends the run as the others do.
  if (sig == SIGPIPE && (!info || info->si_code > 0 || info->si_pid == getpid())) return;
  if (g_signal.exchange(sig) != 0) end_now(sig);
  const char b = 's';
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &b, 1);
}

void watchdog() {
  for (;;) {
    char b = 0;
    if (read(g_pipe[0], &b, 1) != 1 || b == 'q') return;
    if (b != 's') continue;
    {
      std::lock_guard lk(g_mu);
      if (g_computer) g_computer->request_end();
    }
    if (g_run_ended.load()) continue;
    // Host work that sees no check point (a blocking open, a long encode) is not waited for.
    pollfd p{g_pipe[0], POLLIN, 0};
    for (int left = Ending::kGraceMs; left > 0 && !g_run_ended.load(); left -= 50) {
      if (poll(&p, 1, 50) > 0) {
        if (read(g_pipe[0], &b, 1) == 1 && b == 'q') return;
      }
    }
    if (!g_run_ended.load()) end_now(g_signal.load());
  }
}

}  // namespace

Ending::Ending() {
  g_signal = 0;
  g_run_ended = false;
  if (pipe(g_pipe) != 0) g_pipe[0] = g_pipe[1] = -1;
  g_watchdog = std::thread(watchdog);
  struct sigaction sa {};
  sa.sa_sigaction = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_SIGINFO;
  for (int s : kSignals) sigaction(s, &sa, nullptr);
}

Ending::~Ending() {
  for (int s : kSignals) std::signal(s, SIG_DFL);
  const char b = 'q';
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &b, 1);
  if (g_watchdog.joinable()) g_watchdog.join();
  close(g_pipe[0]);
  close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
  watch(nullptr);
}

void Ending::watch(pc::Computer* c) {
  std::lock_guard lk(g_mu);
  g_computer = c;
  if (c && g_signal.load()) c->request_end();
}

void Ending::run_ended() {
  g_run_ended = true;
  watch(nullptr);
}

int Ending::signal_number() {
  return g_signal.load();
}

void Ending::leave_nothing(const std::string& file, const std::string& folder) {
  g_leftover.set = false;
  std::snprintf(g_leftover.file, sizeof g_leftover.file, "%s", file.c_str());
  std::snprintf(g_leftover.folder, sizeof g_leftover.folder, "%s", folder.c_str());
  g_leftover.set = true;
}

void Ending::left_nothing() {
  g_leftover.set = false;
}

}  // namespace host
