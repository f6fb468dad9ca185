// The whole show's speeds from one run: headless on vlb against its floor (a plain byte-store
// loop over as many bytes as the show writes to video memory), scene by scene; and the
// program's own --wav and --record, as times real time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "main/program.h"
#include "main/timeline.h"
#include "pc/machine.h"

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
// The file the option writes goes to a folder of its own.
double times_real_time(const std::string& option, const std::string& file, const std::string& more,
                       benchmark::State& state) {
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

void BM_ShowRecord(benchmark::State& state) {
  for (auto _ : state)
    state.counters["times_real_time"] = times_real_time("--record", "s.mp4", "--scale 2", state);
}
BENCHMARK(BM_ShowRecord)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
