// Test support: a powered-on virtual machine with the program's start-up done, and a way to
// run the built program as a user would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "machine/keyscan.h"
#include "machine/tickint.h"
#include "machine/timer.h"
#include "main/driver.h"
#include "main/program.h"
#include "pc/machine.h"

namespace vqtest {

// The build's generated data folder (make test generates it first).
inline std::string data_dir() { return std::string(VQ_BINARY_DIR) + "/data"; }
inline std::string binary(const std::string& name) { return std::string(VQ_BINARY_DIR) + "/" + name; }

inline pc::MachineConfig virtual_config(const std::string& profile = "vlb") {
  pc::MachineConfig c;
  c.clock = pc::ClockKind::Virtual;
  c.profile = pc::profile_by_name(profile);
  c.data_dir = data_dir();
  return c;
}

// A machine attached to this thread, with nothing of the program started.
class MachineTest : public ::testing::Test {
 protected:
  explicit MachineTest(pc::MachineConfig c = virtual_config()) : m(c) { pc::attach(&m); }
  ~MachineTest() override { pc::attach(nullptr); }
  pc::Machine m;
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
    pc::song_clock_start(&vq::ticks, vq::musicstart);
  }
  // Scene clock units since musicstart.
  int32_t song() { return vq::timer.elapsed(vq::musicstart, uint32_t(vq::timer.readtimer())); }
};

struct CliResult {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs build/velvetquarry (or another built program) with arguments, no shell involved.
CliResult run_cli(const std::vector<std::string>& args, const std::string& program = "velvetquarry");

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
