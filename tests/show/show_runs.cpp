#include "show/show_runs.h"

#include <future>

namespace vqtest::show {

namespace {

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
    else
      args.insert(args.end(), {"--wav", s.dir.file("show.wav")});
    s.result = std::async(std::launch::async, [args] { return run_cli(args); }).share();
  }
  return s;
}

const Run& finish(bool repeating) {
  Started& s = start(repeating);
  if (!s.read) {
    s.run.result = s.result.get();
    s.run.trace = read_trace(s.dir.file("trace.jsonl"));
    s.run.dir = s.dir.path();
    s.read = true;
  }
  return s.run;
}

// Both runs start before the first test.
class Starter : public ::testing::Environment {
 public:
  void SetUp() override {
    start(false);
    start(true);
  }
};
const auto* const starter = ::testing::AddGlobalTestEnvironment(new Starter);

}  // namespace

const Run& whole() {
  return finish(false);
}
const Run& repeating() {
  return finish(true);
}

}  // namespace vqtest::show
