// Speed of the fractal zoom: on the real clock, one frame of two levels next to a plain copy
// of its 19,200 bytes into the same video memory; headless, frames against the show's floor;
// and one level built from its chunk next to a plain copy of the level's bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "cpu_time.h"
#include "data.h"
#include "floor.h"
#include "pc/machine.h"
#include "real_clock.h"
#include "scenes/fractal/drawzoom.h"
#include "scenes/fractal/zoomcode.h"
#include "video/xgraf.h"

namespace {

// Level 0 and level 1 of the generated dive in planes, and the table loaded.
struct Dive {
  pc::Machine m;
  std::vector<uint8_t> coarse, fine, chunks, lengths;
  explicit Dive(const pc::MachineConfig& cfg = vqbench::real_clock())
      : m(cfg), coarse(0xC000), fine(0xC000) {
    pc::attach(&m);
    vq::modex(1);
    const auto table = vqbench::read_data(vq::datafile::zoomrows);
    vq::loadtwist(table.data());
    const auto level0 = vqbench::read_data(vq::datafile::zoomlevel0);
    for (int i = 0; i < 192 * 192; ++i) coarse[(i % 192) * 256 + i / 192] = level0[i];
    lengths = vqbench::read_data(vq::datafile::zoomlengths);
    size_t all = 0;
    for (int k = 0; k < int(lengths.size() / 2); ++k) all += length(k);
    chunks = vqbench::read_data(vq::datafile::zoomchunks, all + vq::chunk_spare);
    build(coarse.data(), fine.data(), 0);
  }
  ~Dive() { pc::attach(nullptr); }
  uint32_t length(int k) const { return uint32_t(lengths[2 * k] | lengths[2 * k + 1] << 8); }
  // Level k + 1 from level k with chunk k, the whole level at once.
  void build(const uint8_t* from, uint8_t* to, int k) {
    uint32_t at = 0;
    for (int i = 0; i < k; ++i) at += length(i);
    for (int s = 0; s < 12; ++s) vq::roughsplit(from, to, s);
    for (int no = 0; no < 36; ++no) vq::finemask(chunks.data() + at, to, no, length(k));
  }
};

void BM_ZoomFrame(benchmark::State& state) {
  Dive d;
  using clock = std::chrono::steady_clock;
  double t_frame = 0, t_copy = 0;
  int n = 0;
  for (auto _ : state) {
    vq::zoomvramptr = uint16_t(0xA000 + 0x4B0 * (n % 3));
    auto a = clock::now();
    vq::drawzoom(d.coarse.data(), d.fine.data(), n);
    auto b = clock::now();
    // The same 19,200 logical pixels as plain writes, two planes at a time.
    for (uint8_t mask : {0x03, 0x0C}) {
      vq::mapmask(mask);
      for (uint16_t off = 0; off < 9600; ++off) pc::vwrite(off, d.coarse[off]);
    }
    auto c = clock::now();
    t_frame += std::chrono::duration<double, std::nano>(b - a).count();
    t_copy += std::chrono::duration<double, std::nano>(c - b).count();
    n = (n + 1) % 1584;
  }
  state.counters["frame_us"] = t_frame / double(state.iterations()) / 1000;
  state.counters["frame/vga_copy"] = t_frame / t_copy;
}
BENCHMARK(BM_ZoomFrame)->Unit(benchmark::kMillisecond);

// Frames of the whole dive's views on the virtual clock, in this thread's CPU time, against
// as many single-byte host stores (the show's floor).
void BM_ZoomHeadless(benchmark::State& state) {
  pc::MachineConfig cfg;
  cfg.data_dir = std::string(VQ_BINARY_DIR) + "/data";
  Dive d(cfg);
  std::vector<uint8_t> host(19200);
  double t_frame = 0, t_floor = 0;
  int n = 0;
  for (auto _ : state) {
    vq::zoomvramptr = uint16_t(0xA000 + 0x4B0 * (n % 3));
    double t0 = vqbench::thread_cpu_now();
    vq::drawzoom(d.coarse.data(), d.fine.data(), n);
    t_frame += vqbench::thread_cpu_now() - t0;
    t0 = vqbench::thread_cpu_now();
    vqbench::single_stores(host.data(), host.size());
    benchmark::DoNotOptimize(host.data());
    t_floor += vqbench::thread_cpu_now() - t0;
    n = (n + 1) % 1584;
  }
  state.counters["frame_us"] = t_frame / double(state.iterations()) * 1e6;
  state.counters["per_floor"] = t_frame / t_floor;
}
BENCHMARK(BM_ZoomHeadless);

void BM_ZoomLevel(benchmark::State& state) {
  Dive d;
  // Down the whole dive and back to level 0, as the scene builds it.
  std::vector<uint8_t> held = d.coarse, to(0xC000), copy(0xC000);
  using clock = std::chrono::steady_clock;
  double t_level = 0, t_copy = 0;
  int k = 0;
  for (auto _ : state) {
    auto a = clock::now();
    d.build(held.data(), to.data(), k);
    auto b = clock::now();
    std::memcpy(copy.data(), to.data(), 0xC000);
    benchmark::DoNotOptimize(copy.data());
    auto c = clock::now();
    t_level += std::chrono::duration<double, std::nano>(b - a).count();
    t_copy += std::chrono::duration<double, std::nano>(c - b).count();
    held.swap(to);
    if (++k == 33) k = 0, held = d.coarse;
  }
  state.counters["level_us"] = t_level / double(state.iterations()) / 1000;
  state.counters["level/host_copy"] = t_level / t_copy;
}
BENCHMARK(BM_ZoomLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
