// Speed of the terrain renderer on the real clock: one frame of the glide and one window
// update, each next to plain copies of as many bytes (into the same video memory, and
// within host memory).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "cpu_time.h"
#include "machine/driverstate.h"
#include "pc/machine.h"
#include "real_clock.h"
#include "scenes/terrain/model.h"
#include "video/xgraf.h"

namespace {

using clk = std::chrono::steady_clock;
double ns(clk::time_point a, clk::time_point b) {
  return std::chrono::duration<double, std::nano>(b - a).count();
}

// One frame of the glide (the window update included) against plain writes into the pages,
// one per byte the frame draws. The machine is paced to its profile on the real clock, so
// both take the same wall time; the ratio is of the host's CPU time.
void BM_TerrainFrame(benchmark::State& state) {
  pc::Machine m{vqbench::real_clock()};
  pc::attach(&m);
  vq::modex(1);
  vq::relspeed = int16_t(state.range(0));
  const int bytes = vq::relspeed >= 200 ? 76800 : 38400;
  double t_frame = 0, t_copy = 0;
  {
    vq::model_C model;
    model.camangle(0);
    model.load("VELQUARY.002");
    int32_t x = 200000, y = 90000;
    model.setpos(0, x, y);
    uint16_t angle = 0;
    for (auto _ : state) {
      const double a = vqbench::cpu_seconds(RUSAGE_THREAD);
      x += 180;
      y += 40;
      angle = uint16_t(angle + 7);
      model.cam[0].angle = angle;
      model.drawover(x, y);
      const double b = vqbench::cpu_seconds(RUSAGE_THREAD);
      for (int plane = 0; plane < 4; plane += bytes == 76800 ? 1 : 2) {
        vq::mapmask(uint8_t(1 << plane));
        for (uint16_t off = 0; off < 19200; ++off) pc::vwrite(off, uint8_t(off));
      }
      const double c = vqbench::cpu_seconds(RUSAGE_THREAD);
      t_frame += b - a;
      t_copy += c - b;
      if (x > 480000) x = 200000;
    }
  }
  state.counters["frame_cpu_ms"] = t_frame * 1000 / double(state.iterations());
  state.counters["frame/vga_copy_cpu"] = t_frame / t_copy;
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  pc::attach(nullptr);
}
BENCHMARK(BM_TerrainFrame)->Arg(400)->Arg(100)->Unit(benchmark::kMillisecond);

// A window update for a move of one cell in x and y (one row and one column of 256 cells
// from the tile map) against a host copy of those 512 bytes.
void BM_TerrainWindowUpdate(benchmark::State& state) {
  pc::Machine m{vqbench::real_clock()};
  pc::attach(&m);
  double t_swap = 0, t_copy = 0;
  {
    vq::model_C model;
    model.load("VELQUARY.002");
    int32_t x = 100000, y = 90000;
    model.setpos(0, x, y);
    std::vector<uint8_t> from(512, 3), to(512);
    vq::cam_C& cam = model.cam[0];
    for (auto _ : state) {
      x += 256;
      y += 256;
      if (x > 480000) {
        x = 100000;
        y = 90000;
        model.setpos(0, x, y);
      }
      auto a = clk::now();
      model.swapmap(cam.area.ptr, x, y, cam.lastx, cam.lasty);
      auto b = clk::now();
      std::memcpy(to.data(), from.data(), 512);
      benchmark::DoNotOptimize(to.data());
      auto c = clk::now();
      t_swap += ns(a, b);
      t_copy += ns(b, c);
    }
  }
  state.counters["update_ns"] = t_swap / double(state.iterations());
  state.counters["update/host_copy"] = t_swap / t_copy;
  pc::attach(nullptr);
}
BENCHMARK(BM_TerrainWindowUpdate);

}  // namespace
