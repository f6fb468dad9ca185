/*
 * Runs a program as a child process with its output caught in files, and gives tests temporary
 * folders. The Child constructor spawns the process, wait() reaps it and reads the files, and the
 * destructor kills a child that was not waited for before deleting its folder. A pid_ above zero
 * stands for a child still to be reaped, and signals go out only then.
 */
#include "support/fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace vqtest {

Child::Child(const std::vector<std::string>& args, const std::string& program) {
  std::string t = (std::filesystem::temp_directory_path() / "vqchild-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so it needs the string's own buffer.
  if (!mkdtemp(t.data())) std::abort();
  dir_ = t;
  const std::string out_path = dir_ + "/out", err_path = dir_ + "/err";
  std::vector<std::string> store{binary(program)};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into store, so store must be complete first: growing it later could move the
  // strings.
  for (auto& s : store) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A process group of its own, as a terminal gives a command: signal_group() is Ctrl+C.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid;
  // pid_ is set only on success; while it is not above zero, wait() returns a default CliResult at
  // once.
  if (posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), environ) == 0) pid_ = pid;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
}

Child::~Child() {
  if (pid_ > 0) {
    // The negative number addresses the whole group, so processes the child started in it go too.
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void Child::signal(int sig) const {
  if (pid_ > 0) kill(pid_, sig);
}

void Child::signal_group(int sig) const {
  if (pid_ > 0) kill(-pid_, sig);
}

std::string Child::out_so_far() const {
  return read_file(dir_ + "/out");
}
std::string Child::err_so_far() const {
  return read_file(dir_ + "/err");
}

// A timeout of zero or less waits without limit. Otherwise the child is polled every 20 ms and its
// group killed when time is up, which gives status 128 + 9 = 137; a normal exit gives its own
// code.
CliResult Child::wait(double timeout_s) {
  CliResult r;
  if (pid_ <= 0) return r;
  int st = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  for (;;) {
    const pid_t w = waitpid(pid_, &st, timeout_s > 0 ? WNOHANG : 0);
    if (w == pid_) break;
    if (w < 0) return r;
    if (std::chrono::steady_clock::now() > until) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, &st, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The system may reuse a reaped number, so the destructor must not signal it.
  pid_ = -1;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.out = read_file(dir_ + "/out");
  r.err = read_file(dir_ + "/err");
  return r;
}

CliResult run_cli(const std::vector<std::string>& args, const std::string& program,
                  double timeout_s) {
  // The temporary Child lives until the result is built, so the output is read before its folder
  // goes.
  return Child(args, program).wait(timeout_s);
}

TempDir::TempDir() {
  std::string t = (std::filesystem::temp_directory_path() / "vqtest-XXXXXX").string();
  if (!mkdtemp(t.data())) std::abort();
  path_ = t;
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw a filesystem error out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace vqtest
