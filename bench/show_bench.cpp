// The whole show's speeds from one run: headless on vlb against its floor (a plain byte-store
// loop over as many bytes as the show writes to video memory), scene by scene; and the
// program's own --wav and --record, as times real time, with the recording's size and PSNR
// against the pictures themselves.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include <utility>
#include <vector>

#include "cpu_time.h"
#include "floor.h"
#include "host/framing.h"
#include "host/options.h"
#include "host/yuv.h"
#include "machine/timeline.h"
#include "main/program.h"
#include "pc/computer.h"
#include "pc/machine.h"
#include "pc/timesource.h"

extern char** environ;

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

// `n` single-byte stores, in passes over a 64 KiB window.
[[gnu::noinline]] void store_loop(uint8_t* window, uint64_t n) {
  while (n) {
    const uint64_t k = n < 65536 ? n : 65536;
    vqbench::single_stores(window, k);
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

// One run of the program as a user runs it.
struct Run {
  bool ok = false;
  double wall_s = 0, cpu_s = 0, peak_mb = 0;  // cpu: user and system, every thread
  double times_real_time = 0;
};

// The program itself: song seconds written per second of the wall clock, its CPU and its
// peak memory. The file the option writes goes to a folder of its own; `look` sees it before
// it goes.
Run run_program(const std::string& option, const std::string& file,
                const std::vector<std::string>& more, benchmark::State& state,
                const std::function<void(const std::string&)>& look = {}) {
  Run run;
  char dir[] = "/tmp/vq-show-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return run;
  }
  const std::string out = std::string(dir) + "/" + file;
  std::vector<std::string> args{std::string(VQ_BINARY_DIR) + "/velvetquarry", "--data",
                                std::string(VQ_BINARY_DIR) + "/data", "-GUS"};
  for (size_t at = 0, sp; at < option.size(); at = sp + 1) {
    sp = std::min(option.find(' ', at), option.size());
    args.push_back(option.substr(at, sp - at));
  }
  args.push_back(out);
  args.insert(args.end(), more.begin(), more.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = -1;
  int st = -1;
  rusage u{};
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) wait4(pid, &st, 0, &u);
  posix_spawn_file_actions_destroy(&fa);
  run.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  run.ok = WIFEXITED(st) && WEXITSTATUS(st) == 0;
  run.cpu_s = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
              double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  run.peak_mb = double(u.ru_maxrss) / 1024;
  if (run.ok && look) look(out);
  std::remove(out.c_str());
  rmdir(dir);
  if (!run.ok) {
    state.SkipWithError(("failed: " + option + " " + out).c_str());
    return run;
  }
  // The show, from power-on to its end: the farewell comes at the end of the song's hold.
  const double show_s = (tl::kShowEnd + 1000.0) / 1000.0 * 0.9972;
  run.times_real_time = run.wall_s > 0 ? show_s / run.wall_s : 0;
  return run;
}

void BM_ShowWav(benchmark::State& state) {
  for (auto _ : state) {
    const Run r = run_program("--headless --wav", "s.wav", {}, state);
    state.counters["times_real_time"] = r.times_real_time;
    state.counters["cpu_s"] = r.cpu_s;
    state.counters["peak_MB"] = r.peak_mb;
  }
}
BENCHMARK(BM_ShowWav)->Iterations(1)->Unit(benchmark::kSecond);

// The pictures a recording's frames show, in order: a machine run as the program's (the same
// options, the virtual clock), each picture chosen as the recorder chooses it; `frame` gets
// each with its number and returns false to end the run.
class Reference : public pc::HostSinks {
 public:
  using Frame = std::function<bool(uint64_t, const pc::Picture&, double song_s)>;
  explicit Reference(Frame frame) : frame_(std::move(frame)) {
    host::Options o;
    pc::MachineConfig cfg = host::machine_config(o);
    cfg.data_dir = std::string(VQ_BINARY_DIR) + "/data";
    time_ = std::make_unique<pc::VirtualTime>(cfg.seed);
    cfg.time = time_.get();
    computer_ = std::make_unique<pc::Computer>(cfg, *this);
    computer_->run(vq::run_program, {"-GUS"});
    int64_t end_pts = 0;
    if (!ended_)
      if (auto s = framing_.end(computer_->now_ns(), end_pts)) show(*s);
  }

 private:
  bool wants_picture() override { return true; }
  void picture(const pc::Picture& p) override {
    if (ended_) return;
    if (auto s = framing_.picture(p, computer_->now_ns())) show(*s);
  }
  void show(const host::Framing::Shown& s) {
    const double song = double(computer_->song_units().value_or(0)) / 1000.0;
    for (int64_t k = 0; k < s.count && !ended_; ++k)
      if (!frame_(n_++, *s.picture, song)) {
        ended_ = true;
        computer_->request_end();
      }
  }
  void text(std::string_view) override {}

  Frame frame_;
  host::Framing framing_{0};
  std::unique_ptr<pc::VirtualTime> time_;
  std::unique_ptr<pc::Computer> computer_;
  uint64_t n_ = 0;
  bool ended_ = false;
};

// A frame's PSNR over its three planes, as ffmpeg's psnr filter gives it (a frame without a
// difference counted as 99 dB).
double psnr_of(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
  uint64_t sse = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const int d = int(got[i]) - int(want[i]);
    sse += uint64_t(d * d);
  }
  const double mse = double(sse) / double(got.size());
  return mse > 0 ? std::min(99.0, 10 * std::log10(255.0 * 255.0 / mse)) : 99.0;
}

// The recording's frames against the pictures they were made from, made YUV as the recorder
// makes them: the mean of the frames' PSNR and the lowest, over the whole show or over the
// frames from song time `from_s` for `seconds`.
bool psnr(const std::string& video, int width, int height, double from_s, double seconds,
          double& mean, double& lowest) {
  uint64_t first = 0, count = UINT64_MAX;
  if (seconds > 0) {
    // Where the stretch lies among the frames, so that ffmpeg sends those alone.
    bool found = false;
    Reference([&](uint64_t n, const pc::Picture&, double song) {
      if (!found && song >= from_s) found = true, first = n;
      if (found && song >= from_s + seconds) {
        count = n - first;
        return false;
      }
      return true;
    });
  }
  std::string cmd = "ffmpeg -v fatal -i " + video;
  if (seconds > 0)
    cmd += " -vf \"select=between(n\\," + std::to_string(first) + "\\," +
           std::to_string(first + count - 1) + ")\"";
  cmd += " -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -";
  std::FILE* in = popen(cmd.c_str(), "r");
  if (!in) return false;
  std::vector<uint8_t> got(size_t(width) * height * 3 / 2), want;
  double sum = 0;
  lowest = 99;
  uint64_t n = 0;
  bool short_read = false;
  Reference([&](uint64_t i, const pc::Picture& p, double) {
    if (i < first) return true;
    if (i >= first + count) return false;
    if (std::fread(got.data(), 1, got.size(), in) != got.size()) {
      short_read = true;
      return false;
    }
    host::picture_to_yuv420(p, width, height, want);
    const double db = psnr_of(got, want);
    sum += db;
    lowest = std::min(lowest, db);
    ++n;
    return true;
  });
  // Every frame of the video was compared, and no more were in it.
  const bool extra = std::fread(got.data(), 1, 1, in) == 1;
  const bool whole =
      pclose(in) == 0 && !short_read && !extra && n > 0 && (count == UINT64_MAX || n == count);
  mean = n ? sum / double(n) : 0;
  return whole;
}

// The whole show recorded at --scale 2 (the default) and at --scale 6 (1920 x 1440): times
// real time, CPU, peak memory and the file's size; the quality at scale 2 over the whole
// show, at scale 6 over four seconds from song time 100 s.
void BM_ShowRecord(benchmark::State& state) {
  for (auto _ : state) {
    for (const int scale : {2, 6}) {
      const std::string at = "s" + std::to_string(scale) + "_";
      double mean = 0, lowest = 0, mb = 0;
      bool measured = false;
      const Run r = run_program("--record", "s.mp4", {"--scale", std::to_string(scale)}, state,
                                [&](const std::string& out) {
                                  struct stat st {};
                                  if (stat(out.c_str(), &st) == 0) mb = double(st.st_size) / 1e6;
                                  measured = scale == 2
                                                 ? psnr(out, 640, 480, 0, 0, mean, lowest)
                                                 : psnr(out, 1920, 1440, 100, 4, mean, lowest);
                                });
      if (!r.ok) return;
      if (!measured) state.SkipWithError("the recording's PSNR could not be measured");
      state.counters[at + "times_real_time"] = r.times_real_time;
      state.counters[at + "cpu_s"] = r.cpu_s;
      state.counters[at + "peak_MB"] = r.peak_mb;
      state.counters[at + "file_MB"] = mb;
      state.counters[at + "psnr_mean_dB"] = mean;
      state.counters[at + "psnr_lowest_dB"] = lowest;
    }
  }
}
BENCHMARK(BM_ShowRecord)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
