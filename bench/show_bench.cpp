// The whole show's speeds from one run: headless on vlb against its floor (a plain byte-store
// loop over as many bytes as the show writes to video memory), scene by scene; and the
// program's own --wav and --record, as times real time, with the recording's PSNR over a
// few seconds against the pictures themselves.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "host/options.h"
#include "host/record.h"
#include "host/yuv.h"
#include "machine/timeline.h"
#include "main/program.h"
#include "pc/computer.h"
#include "pc/machine.h"
#include "pc/timesource.h"

namespace {

namespace tl = vq::timeline;

// The scene a song time belongs to; the black before a scene counts as its set-up.
struct Stretch {
  const char* name;
  int64_t end_units;
};
constexpr std::array<Stretch, 8> kStretches{{{"morph", tl::kMorphEnd},
                                             {"eye", tl::kEyeEnd},
                                             {"scroller", tl::kFlameEnd},
                                             {"zoom", tl::kZoomEnd},
                                             {"landscape", tl::kVoxelEnd},
                                             {"tree", tl::kIfsEnd},
                                             {"relief", tl::kDuneEnd},
                                             {"glide", INT64_MAX}}};

size_t stretch_of(int64_t units) {
  size_t i = 0;
  while (kStretches[i].end_units <= units) ++i;
  return i;
}

// `n` single-byte stores, in passes over a 64 KiB window, each a store of its own (the value
// is opaque to the compiler, so it neither vectorises nor merges them).
[[gnu::noinline]] void store_loop(uint8_t* window, uint64_t n) {
  while (n) {
    const uint64_t k = n < 65536 ? n : 65536;
    for (uint64_t i = 0; i < k; ++i) {
      uint8_t v = uint8_t(i);
      asm volatile("" : "+r"(v));
      window[i] = v;
    }
    n -= k;
  }
}

// The floor's seconds: the better of two tries, the cores being shared.
double floor_seconds(uint64_t bytes) {
  std::vector<uint8_t> window(65536);
  double best = 0;
  for (int i = 0; i < 2; ++i) {
    const double t0 = vqbench::thread_cpu_now();
    store_loop(window.data(), bytes);
    benchmark::DoNotOptimize(window.data());
    const double s = vqbench::thread_cpu_now() - t0;
    if (i == 0 || s < best) best = s;
  }
  return best;
}

struct Share {
  double cpu_s = 0;
  uint64_t bytes = 0;
};

void headless(benchmark::State& state) {
  pc::MachineConfig cfg;
  cfg.data_dir = std::string(VQ_BINARY_DIR) + "/data";
  pc::Machine m(cfg);
  m.on_text = [](std::string_view) {};
  std::array<Share, kStretches.size()> share{};
  double last_cpu = vqbench::thread_cpu_now();
  uint64_t last_bytes = 0;
  auto account = [&] {
    const double cpu = vqbench::thread_cpu_now();
    const uint64_t bytes = m.video_bytes_written();
    Share& s = share[stretch_of(m.song_units().value_or(0))];
    s.cpu_s += cpu - last_cpu;
    s.bytes += bytes - last_bytes;
    last_cpu = cpu;
    last_bytes = bytes;
  };
  m.on_retrace = account;
  const double t0 = vqbench::thread_cpu_now();
  const int status = vq::run_program(m, {});
  account();
  const double show_s = vqbench::thread_cpu_now() - t0;
  pc::attach(nullptr);
  if (status != 0) state.SkipWithError("the show did not end with status 0");

  const uint64_t bytes = m.video_bytes_written();
  const double floor_s = floor_seconds(bytes);
  const double per_byte = bytes ? floor_s / double(bytes) : 0;

  state.counters["show_cpu_s"] = show_s;
  state.counters["video_GB"] = double(bytes) / 1e9;
  state.counters["floor_s"] = floor_s;
  state.counters["show_per_floor"] = floor_s > 0 ? show_s / floor_s : 0;
  state.counters["machine_per_host"] = show_s > 0 ? double(m.now_ns()) / 1e9 / show_s : 0;
  for (size_t i = 0; i < share.size(); ++i) {
    const double floor = per_byte * double(share[i].bytes);
    const std::string name = kStretches[i].name;
    state.counters[name + "_cpu_s"] = share[i].cpu_s;
    state.counters[name + "_per_floor"] = floor > 0 ? share[i].cpu_s / floor : 0;
  }
}

void BM_ShowHeadless(benchmark::State& state) {
  for (auto _ : state) headless(state);
}
BENCHMARK(BM_ShowHeadless)->Iterations(1)->Unit(benchmark::kSecond);

// The program itself, as a user runs it: song seconds written per second of the wall clock.
// The file the option writes goes to a folder of its own; `look` sees it before it goes.
double times_real_time(const std::string& option, const std::string& file, const std::string& more,
                       benchmark::State& state,
                       const std::function<void(const std::string&)>& look = {}) {
  char dir[] = "/tmp/vq-show-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return 0;
  }
  const std::string out = std::string(dir) + "/" + file;
  const std::string cmd = std::string(VQ_BINARY_DIR) + "/velvetquarry --data " + VQ_BINARY_DIR +
                          "/data -GUS " + option + " " + out + " " + more + " >/dev/null 2>&1";
  const auto t0 = std::chrono::steady_clock::now();
  const int status = std::system(cmd.c_str());
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (status == 0 && look) look(out);
  std::remove(out.c_str());
  rmdir(dir);
  if (status != 0) {
    state.SkipWithError(("failed: " + cmd).c_str());
    return 0;
  }
  // The show, from power-on to its end: the farewell comes at the end of the song's hold.
  const double show_s = (tl::kShowEnd + 1000.0) / 1000.0 * 0.9972;
  return wall > 0 ? show_s / wall : 0;
}

void BM_ShowWav(benchmark::State& state) {
  for (auto _ : state)
    state.counters["times_real_time"] = times_real_time("--headless --wav", "s.wav", "", state);
}
BENCHMARK(BM_ShowWav)->Iterations(1)->Unit(benchmark::kSecond);

// The pictures a recording's frames show, frame by frame, from the frame that begins song
// time `from_s`: a machine run as the program's (the same options, the virtual clock), each
// frame the picture on screen at its moment, as the recorder takes them.
class Reference : public pc::HostSinks {
 public:
  Reference(double from_s, size_t frames) : from_units_(int64_t(from_s * 1000)), want_(frames) {
    host::Options o;
    pc::MachineConfig cfg = host::machine_config(o);
    cfg.data_dir = std::string(VQ_BINARY_DIR) + "/data";
    time_ = std::make_unique<pc::VirtualTime>(cfg.seed);
    cfg.time = time_.get();
    computer_ = std::make_unique<pc::Computer>(cfg, *this);
    computer_->run(vq::run_program, {"-GUS"});
  }
  uint64_t first_frame() const { return first_; }
  const std::vector<std::shared_ptr<const pc::Picture>>& frames() const { return shown_; }

 private:
  void picture(const pc::Picture& p) override {
    const uint64_t t = computer_->now_ns();
    while (last_ && next_ns_ <= t) {
      if (!started_ && computer_->song_units().value_or(0) >= from_units_) {
        started_ = true;
        first_ = frame_;
      }
      if (started_ && shown_.size() < want_) shown_.push_back(last_);
      ++frame_;
      next_ns_ += 1000000000ull / host::Recorder::kFps;
    }
    if (shown_.size() >= want_) computer_->request_end();
    last_ = std::make_shared<const pc::Picture>(p);
  }
  void text(std::string_view) override {}

  int64_t from_units_;
  size_t want_;
  std::unique_ptr<pc::VirtualTime> time_;
  std::unique_ptr<pc::Computer> computer_;
  std::shared_ptr<const pc::Picture> last_;
  uint64_t next_ns_ = 0, frame_ = 0, first_ = 0;
  bool started_ = false;
  std::vector<std::shared_ptr<const pc::Picture>> shown_;
};

// The recording's frames from `ref`'s first against `ref`'s pictures made YUV as the recorder
// makes them: each frame's PSNR over its three planes, as ffmpeg's psnr filter gives it (a
// frame without a difference counted as 99 dB); the mean over the frames and the lowest.
bool psnr(const std::string& video, const Reference& ref, int width, int height, double& mean,
          double& lowest) {
  const uint64_t first = ref.first_frame(), last = first + ref.frames().size() - 1;
  const std::string cmd = "ffmpeg -v error -i " + video + " -vf \"select=between(n\\," +
                          std::to_string(first) + "\\," + std::to_string(last) +
                          ")\" -vsync passthrough -f rawvideo -pix_fmt yuv420p -";
  std::FILE* in = popen(cmd.c_str(), "r");
  if (!in) return false;
  std::vector<uint8_t> got(size_t(width) * height * 3 / 2), want;
  double sum = 0;
  lowest = 99;
  size_t n = 0;
  for (const auto& p : ref.frames()) {
    if (std::fread(got.data(), 1, got.size(), in) != got.size()) break;
    host::picture_to_yuv420(*p, width, height, want);
    double sse = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      const int d = int(got[i]) - int(want[i]);
      sse += double(d * d);
    }
    const double mse = sse / double(got.size());
    const double db = mse > 0 ? std::min(99.0, 10 * std::log10(255.0 * 255.0 / mse)) : 99.0;
    sum += db;
    lowest = std::min(lowest, db);
    ++n;
  }
  const bool whole = pclose(in) == 0 && n == ref.frames().size() && n > 0;
  mean = n ? sum / double(n) : 0;
  return whole;
}

// The whole show recorded at --scale 2; its quality over four seconds from song time 100 s.
void BM_ShowRecord(benchmark::State& state) {
  for (auto _ : state) {
    double mean = 0, lowest = 0;
    bool measured = false;
    state.counters["times_real_time"] =
        times_real_time("--record", "s.mp4", "--scale 2", state, [&](const std::string& out) {
          const Reference ref(100.0, 4 * host::Recorder::kFps);
          measured = psnr(out, ref, 640, 480, mean, lowest);
        });
    if (!measured) state.SkipWithError("the recording's PSNR could not be measured");
    state.counters["psnr_mean_dB"] = mean;
    state.counters["psnr_lowest_dB"] = lowest;
  }
}
BENCHMARK(BM_ShowRecord)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
