// Test support: a powered-on virtual machine with the program's start-up done, and a way to
// run the built program as a user would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "machine/driverstate.h"
#include "machine/keyscan.h"
#include "machine/tickint.h"
#include "machine/timer.h"
#include "main/program.h"
#include "pc/machine.h"

namespace vqtest {

// The build's generated data folder (make test generates it first).
inline std::string data_dir() {
  return std::string(VQ_BINARY_DIR) + "/data";
}
// A program of the build by name, or any program by its absolute path.
inline std::string binary(const std::string& name) {
  return name[0] == '/' ? name : std::string(VQ_BINARY_DIR) + "/" + name;
}

inline pc::MachineConfig virtual_config(const std::string& profile = "vlb") {
  pc::MachineConfig c;
  c.profile = pc::profile_by_name(profile);
  c.data_dir = data_dir();
  return c;
}

// A machine attached to this thread, with nothing of the program started.
class MachineTest : public ::testing::Test {
 protected:
  explicit MachineTest(pc::MachineConfig c = virtual_config()) : m(c) {}
  pc::Machine m;
  pc::Attach attached{m};

  // Sends the bytes through the keyboard controller 2 ms apart and waits until all are handled.
  void type(const std::vector<uint8_t>& bytes) {
    uint64_t t = m.now_ns() + 1000000;
    for (uint8_t b : bytes) {
      m.schedule_key(t, b);
      t += 2000000;
    }
    while (m.now_ns() < t) pc::idle();
  }
};

// The program's start-up done: globals reset, `timer` and `keyscan` constructed, the bare
// tick interrupt installed and the scene clock started now (as after the calibration).
// Scenes can be called directly; `relspeed` can be set first.
class ProgramTest : public MachineTest {
 protected:
  explicit ProgramTest(pc::MachineConfig c = virtual_config()) : MachineTest(c) {
    vq::program_reset();
    vq::timer_construct();
    vq::keyscan_construct();
    vq::um_init_timers();
    start_scene_clock();
  }
  ~ProgramTest() override {
    try {
      vq::um_cleanup_timers();
      vq::keyscan_destroy();
      vq::timer_destroy();
    } catch (...) {
    }
  }
  void start_scene_clock() {
    vq::musicstart = uint32_t(vq::timer.readtimer());
    vq::start_song_clock(vq::musicstart);
  }
  // Scene clock units since musicstart.
  int32_t song() { return vq::timer.elapsed(vq::musicstart, uint32_t(vq::timer.readtimer())); }
};

struct CliResult {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// build/velvetquarry (or another built program) started with arguments, no shell involved,
// standard input from /dev/null, its output collected, in a process group of its own.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args, const std::string& program = "velvetquarry");
  ~Child();
  int pid() const { return pid_; }
  void signal(int sig) const;
  // To its whole process group, as Ctrl+C in a terminal.
  void signal_group(int sig) const;
  // Waits for the end; after `timeout_s` seconds (0: no limit) the program is killed and the
  // status says so (128 + 9).
  CliResult wait(double timeout_s = 0);
  // The text it has written to standard output and error so far.
  std::string out_so_far() const;
  std::string err_so_far() const;

 private:
  std::string dir_;
  int pid_ = -1;
};

// Runs the program to its end (killed after `timeout_s` seconds unless 0).
CliResult run_cli(const std::vector<std::string>& args, const std::string& program = "velvetquarry",
                  double timeout_s = 0);

// A fresh temporary folder, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);

}  // namespace vqtest
