/*
 * Runs the program three times at once for the tests that read its results: two child processes,
 * one plain and one repeating, and one run inside this process. A test environment launches them,
 * and each accessor blocks until its own run is over, then hands out a reference to results kept
 * in function-local statics. The child runs leave their trace, shots and other output in a
 * temporary folder of their own, which lasts as long as those statics.
 */
#include "show/show_runs.h"

#include <cstdio>
#include <future>
#include <string_view>

#include "main/program.h"
#include "pc/machine.h"

namespace vqtest::show {

namespace {

// The order of members matters: `result` is destroyed before `dir`, and letting go of the last
// future from std::async waits for its task, so the folder is not removed under a running child.
struct Started {
  TempDir dir;
  std::shared_future<CliResult> result;
  Run run;
  bool read = false;
};

std::vector<std::string> shots(const TempDir& d) {
  std::vector<std::string> a;
  for (double t : kShotTimes)
    a.insert(a.end(), {"--shot", std::to_string(t) + ":" + d.file(shot_name(t))});
  return a;
}

// A future that is not yet valid marks a run not started, so later calls only return the existing
// entry.
Started& start(bool repeating) {
  static Started runs[2];
  Started& s = runs[repeating];
  if (!s.result.valid()) {
    std::vector<std::string> args = {"--headless", "-GUS", "--trace", s.dir.file("trace.jsonl")};
    const std::vector<std::string> more = shots(s.dir);
    args.insert(args.end(), more.begin(), more.end());
    if (repeating)
      args.insert(args.end(),
                  {"-L", "--quit-after", "330", "--key", std::to_string(kKeyAt) + ":Right:1"});
    else {
      // Song time 400 s lies past the show's end, so this picture catches the text screen left
      // behind.
      args.insert(args.end(), {"--wav", s.dir.file("show.wav"), "--picture",
                               "400:" + s.dir.file("farewell.png")});
      for (double t : golden_times())
        args.insert(args.end(),
                    {"--picture", std::to_string(t) + ":" + s.dir.file(golden_name(t))});
    }
    // `args` is captured by copy because this function returns while the child is still running.
    s.result = std::async(std::launch::async, [args] { return run_cli(args); }).share();
  }
  return s;
}

const Run& finish(bool repeating) {
  Started& s = start(repeating);
  if (!s.read) {
    // Blocks until the child has ended; only then is the trace file complete enough to parse,
    // once.
    s.run.result = s.result.get();
    s.run.trace = read_trace(s.dir.file("trace.jsonl"));
    s.run.dir = s.dir.path();
    s.read = true;
  }
  return s.run;
}

// The only run of the program inside this process, on a thread of its own: the machine is
// attached to the thread that runs it.
std::shared_future<Ended>& farewell_run() {
  static std::shared_future<Ended> f = std::async(std::launch::async, [] {
                                         pc::Machine m(virtual_config());
                                         pc::attach(&m);
                                         Ended e;
                                         m.on_text = [&](std::string_view s) {
                                           e.text += s;
                                           if (s.find("Thanks") != std::string_view::npos)
                                             m.request_end();
                                         };
                                         e.status = vq::run_program(m, {});
                                         e.int8 = m.vector(0x08);
                                         e.int9 = m.vector(0x09);
                                         e.pit_divisor = m.pit_divisor();
                                         pc::attach(nullptr);
                                         return e;
                                       }).share();
  return f;
}

// All runs start before the first test.
class Starter : public ::testing::Environment {
 public:
  void SetUp() override {
    start(false);
    start(true);
    farewell_run();
  }
};
const auto* const starter = ::testing::AddGlobalTestEnvironment(new Starter);

}  // namespace

std::vector<double> golden_times() {
  std::vector<double> t;
  // 3, 9, ... 321 gives 54 times; 325.5 makes 55.
  for (int s = 3; s <= 321; s += 6) t.push_back(s);
  t.push_back(325.5);
  return t;
}
std::string golden_name(double t) {
  char name[32];
  std::snprintf(name, sizeof name, "%05.1f.png", t);
  return name;
}

const Run& whole() {
  return finish(false);
}
const Run& repeating() {
  return finish(true);
}
const Ended& ended_at_farewell() {
  return farewell_run().get();
}

}  // namespace vqtest::show
