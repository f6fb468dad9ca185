// Speed of the voxel scenes on the real clock: whole landscape and eye frames, and what
// visvox costs per pixel next to a plain copy of as many bytes into the same video memory;
// and visvox headless against single-byte host stores.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "cpu_time.h"
#include "data.h"
#include "floor.h"
#include "machine/helpers.h"
#include "pc/machine.h"
#include "real_clock.h"
#include "risen_land.h"
#include "scenes/voxel/asmvoxel.h"
#include "scenes/voxel/copper.h"
#include "scenes/voxel/eye.h"
#include "scenes/voxel/landgen.h"
#include "scenes/voxel/voxrender.h"
#include "video/xgraf.h"

namespace {

// A machine in the unchained mode with a risen landscape loaded into the caster.
struct Landscape : vqbench::RisenLand {
  pc::Machine m{vqbench::real_clock()};
  Landscape() {
    pc::attach(&m);
    vq::modex(1);
    rise(1234);
    vq::alti = 60;
  }
  ~Landscape() { pc::attach(nullptr); }
};

void BM_LandscapeFrame(benchmark::State& state) {
  Landscape l;
  const int step = int(state.range(0));
  uint16_t y = 0, seg = 0xA000;
  for (auto _ : state) {
    vq::voxpos = uint16_t(y * 37);
    vq::voypos = y;
    vq::asmvox();
    vq::interpolate();
    vq::fixsky(l.page.data(), l.sky.data(), int8_t(y), 0);
    vq::visvox(l.page.data(), 1.5707964f + 0.002f * y, seg, step);
    seg = seg == 0xA960 ? 0xA000 : uint16_t(seg + 0x4B0);
    y = uint16_t(y + 2);
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LandscapeFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_EyeFrame(benchmark::State& state) {
  pc::Machine m{vqbench::real_clock()};
  pc::attach(&m);
  vq::modex(1);
  const std::vector<uint8_t> eye = vqbench::read_data(vq::datafile::eyepicture);
  std::vector<uint8_t> title(303 * 19);
  const std::vector<uint8_t> rows = vqbench::read_data(vq::datafile::title);
  for (int i = 0; i < 303 * 19; ++i) title[(i % 303) * 19 + i / 303] = rows[i];
  float vin = 0;
  uint16_t seg = 0xA4B0;
  for (auto _ : state) {
    vq::zoomfac = vq::zoomf(0.5f);
    vin += 0.02f;
    vq::visvox(eye.data(), vin, seg, 1);
    vq::drawtitle(seg, title.data(), 0.5f);
    seg = seg == 0xA960 ? 0xA000 : uint16_t(seg + 0x4B0);
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  pc::attach(nullptr);
}
BENCHMARK(BM_EyeFrame)->Unit(benchmark::kMillisecond);

// visvox against 76,800 plain byte writes into the same pages, and against a host copy.
void BM_VisvoxPerPixel(benchmark::State& state) {
  pc::Machine m{vqbench::real_clock()};
  pc::attach(&m);
  vq::modex(1);
  std::vector<uint8_t> page(65536), host(76800);
  for (int i = 0; i < 65536; ++i) page[size_t(i)] = uint8_t(i * 7);
  using clock = std::chrono::steady_clock;
  double t_vis = 0, t_copy = 0, t_host = 0;
  for (auto _ : state) {
    auto a = clock::now();
    vq::visvox(page.data(), 0.7f, 0xA000, 1);
    auto b = clock::now();
    for (int plane = 0; plane < 4; ++plane) {
      vq::mapmask(uint8_t(1 << plane));
      for (uint16_t off = 0; off < 19200; ++off) pc::vwrite(off, page[off]);
    }
    auto c = clock::now();
    std::memcpy(host.data(), page.data(), 65536);
    std::memcpy(host.data() + 65536, page.data(), 76800 - 65536);
    benchmark::DoNotOptimize(host.data());
    auto d = clock::now();
    t_vis += std::chrono::duration<double, std::nano>(b - a).count();
    t_copy += std::chrono::duration<double, std::nano>(c - b).count();
    t_host += std::chrono::duration<double, std::nano>(d - c).count();
  }
  const double n = double(state.iterations()) * 76800;
  state.counters["visvox_ns_px"] = t_vis / n;
  state.counters["vga_copy_ns_byte"] = t_copy / n;
  state.counters["host_copy_ns_byte"] = t_host / n;
  state.counters["visvox/vga_copy"] = t_vis / t_copy;
  state.counters["visvox/host_copy"] = t_vis / t_host;
  pc::attach(nullptr);
}
BENCHMARK(BM_VisvoxPerPixel)->Unit(benchmark::kMillisecond);

// visvox on the virtual clock, in this thread's CPU time, against as many single-byte host
// stores (the show's floor): steps 1 and 2.
void BM_VisvoxHeadless(benchmark::State& state) {
  const int step = int(state.range(0));
  pc::Machine m{pc::MachineConfig{}};
  pc::attach(&m);
  vq::modex(1);
  std::vector<uint8_t> page(65536), host(76800);
  for (int i = 0; i < 65536; ++i) page[size_t(i)] = uint8_t(i * 7 + (i >> 9));
  double t_vis = 0, t_floor = 0;
  float angle = 0.7f;
  for (auto _ : state) {
    double t0 = vqbench::thread_cpu_now();
    vq::visvox(page.data(), angle, 0xA4B0, step);
    t_vis += vqbench::thread_cpu_now() - t0;
    angle += 0.01f;
    t0 = vqbench::thread_cpu_now();
    vqbench::single_stores(host.data(), host.size());
    benchmark::DoNotOptimize(host.data());
    t_floor += vqbench::thread_cpu_now() - t0;
  }
  state.counters["visvox_ns_px"] = t_vis * 1e9 / (double(state.iterations()) * 76800);
  state.counters["per_floor"] = t_vis / t_floor;
  pc::attach(nullptr);
}
BENCHMARK(BM_VisvoxHeadless)->Arg(1)->Arg(2);

}  // namespace
