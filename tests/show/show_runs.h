// The whole show, run headless once for every test that needs it: the runs start together
// before the first test and each test waits for the one it reads.
#pragma once

#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/trace.h"

namespace vqtest::show {

struct Run {
  CliResult result;
  std::vector<Event> trace;
  std::string dir;  // shots and the WAV
  std::string file(const std::string& name) const { return dir + "/" + name; }
};

// Song times (seconds) of the shots both runs take.
inline const std::vector<double> kShotTimes = {300, 304.5, 306, 320};
inline std::string shot_name(double t) {
  return "shot" + std::to_string(int(t * 10)) + ".png";
}
// Song times (seconds) of the golden pictures the first run takes: every six seconds through
// every scene, as the README's contact sheet, and the held last picture.
std::vector<double> golden_times();
// "003.0.png": the file of the picture at song time t, in the run's folder and in tests/golden.
std::string golden_name(double t);
constexpr double kKeyAt = 305;  // the repeating run holds Right here for a second

// With music, to its end: the farewell, the trace, the WAV and the shots.
const Run& whole();
// The same with -L, Right held at kKeyAt, ended at song time 330 s in the second pass.
const Run& repeating();

// The program run in this process and ended from outside while it prints the farewell.
struct Ended {
  int status = -1;
  std::string text;
  pc::FarAddr int8, int9;
  uint32_t pit_divisor = 0;
};
const Ended& ended_at_farewell();

}  // namespace vqtest::show
