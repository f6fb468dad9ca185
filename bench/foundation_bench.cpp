// The foundation's costs: a video-memory byte through the emulated VGA against a plain host
// store, composing one picture against the frame time it must fit in, and a headless run of
// the whole sequence as machine seconds per host second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "main/program.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "video/xgraf.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

pc::MachineConfig config() {
  pc::MachineConfig c;
  c.data_dir = std::string(VQ_BINARY_DIR) + "/data";
  return c;
}

// 64,000 bytes a pass, both ways, in the same run.
void BM_VideoWritePath(benchmark::State& state) {
  pc::Machine m(config());
  pc::attach(&m);
  pc::set_mode(0x13);
  pc::out8(0x3C4, 4);
  pc::out8(0x3C5, 0x06);  // unchained, all planes: the scenes' usual path
  std::vector<uint8_t> host(64000);
  double emulated = 0, plain = 0;
  uint8_t v = 0;
  for (auto _ : state) {
    ++v;
    auto t0 = Clock::now();
    for (uint32_t off = 0; off < 64000; ++off) pc::vwrite(uint16_t(off), uint8_t(off + v));
    emulated += seconds_since(t0);
    t0 = Clock::now();
    for (uint32_t off = 0; off < 64000; ++off) host[off] = uint8_t(off + v);
    benchmark::ClobberMemory();
    plain += seconds_since(t0);
  }
  benchmark::DoNotOptimize(host.data());
  pc::attach(nullptr);
  const double bytes = 64000.0 * double(state.iterations());
  state.counters["emulated_ns_per_byte"] = emulated * 1e9 / bytes;
  state.counters["host_ns_per_byte"] = plain * 1e9 / bytes;
  state.counters["slowdown"] = plain > 0 ? emulated / plain : 0;
}
BENCHMARK(BM_VideoWritePath)->Unit(benchmark::kMillisecond);

// One composed picture, as a share of the frame it is shown in.
void BM_ComposePicture(benchmark::State& state) {
  pc::Machine m(config());
  pc::attach(&m);
  if (state.range(0) == 0) {
    pc::set_mode(0x13);
  } else {
    vq::modex(0);
  }
  for (uint32_t off = 0; off < 65536; ++off) pc::vwrite(uint16_t(off), uint8_t(off * 7));
  const double frame_s = 1.0 / m.vga().timing().hz();
  double spent = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    m.vga().latch_start();
    pc::Picture p = m.vga().compose();
    benchmark::DoNotOptimize(p.pixels.data());
    spent += seconds_since(t0);
  }
  pc::attach(nullptr);
  const double each = spent / double(state.iterations());
  state.counters["pictures_per_s"] = each > 0 ? 1.0 / each : 0;
  state.counters["share_of_frame"] = each / frame_s;
}
BENCHMARK(BM_ComposePicture)->Arg(0)->Arg(1)->ArgNames({"unchained"});

// The whole sequence headless, on the virtual clock.
void BM_HeadlessRun(benchmark::State& state) {
  double machine_s = 0, host_s = 0;
  for (auto _ : state) {
    pc::Machine m(config());
    m.on_text = [](std::string_view) {};
    const auto t0 = Clock::now();
    const int status = vq::run_program(m, {});
    host_s += seconds_since(t0);
    machine_s += double(m.now_ns()) / 1e9;
    if (status != 0) state.SkipWithError("the run did not end with status 0");
    pc::attach(nullptr);
  }
  state.counters["machine_s_per_host_s"] = host_s > 0 ? machine_s / host_s : 0;
  state.counters["machine_s"] = machine_s / double(state.iterations());
}
BENCHMARK(BM_HeadlessRun)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
