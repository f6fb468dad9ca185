// How much host CPU a wait costs on the real clock: retrace waits and tick-count polls for a
// stretch of wall time, as the share of one core they keep busy.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "cpu_time.h"
#include "host/realtime.h"
#include "machine/tickint.h"
#include "machine/timer.h"
#include "main/program.h"
#include "pc/machine.h"
#include "video/xgraf.h"

namespace {

double cpu_seconds() {
  return vqbench::cpu_seconds(RUSAGE_THREAD);
}

template <class Wait>
void measure(benchmark::State& state, Wait wait) {
  pc::MachineConfig cfg;
  host::RealTime real_time;
  cfg.time = &real_time;
  pc::Machine m(cfg);
  pc::attach(&m);
  vq::program_reset();
  vq::timer_construct();
  vq::um_init_timers();
  pc::set_mode(0x13);
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double c0 = cpu_seconds();
    const auto w0 = std::chrono::steady_clock::now();
    wait();
    cpu += cpu_seconds() - c0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  }
  vq::um_cleanup_timers();
  vq::timer_destroy();
  pc::attach(nullptr);
  state.counters["core_share"] = wall > 0 ? cpu / wall : 0;
}

void BM_RealClockRetraceWait(benchmark::State& state) {
  measure(state, [] {
    for (int i = 0; i < 35; ++i) vq::frame();  // half a second of mode-13h frames
  });
}
BENCHMARK(BM_RealClockRetraceWait)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_RealClockTickPoll(benchmark::State& state) {
  measure(state, [] {
    const uint32_t start = uint32_t(vq::timer.readtimer());
    while (vq::timer.elapsed(start, uint32_t(vq::timer.readtimer())) < 500) {
    }
  });
}
BENCHMARK(BM_RealClockTickPoll)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
