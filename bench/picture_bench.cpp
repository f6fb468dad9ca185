// The picture scenes' frame work on the real clock: frames per second, and the cost per
// pixel against a plain host loop over the same memory (the price of going through the VGA).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "cpu_time.h"
#include "main/program.h"
#include "pc/machine.h"
#include "real_clock.h"
#include "scenes/picture/asmdune.h"
#include "scenes/picture/asmorph.h"
#include "scenes/picture/dune.h"
#include "scenes/picture/morph.h"

namespace {

struct RealMachine {
  RealMachine() : m(vqbench::real_clock()) {
    pc::attach(&m);
    vq::program_reset();
    pc::set_mode(0x13);
  }
  ~RealMachine() { pc::attach(nullptr); }
  pc::Machine m;
};

// Runs frame and plain alternately; reports both per pixel and their ratio.
template <class Frame, class Plain>
void measure(benchmark::State& state, int pixels, Frame frame, Plain plain) {
  double tf = 0, tp = 0;
  for (auto _ : state) {
    const double t0 = vqbench::thread_cpu_now();
    frame();
    const double t1 = vqbench::thread_cpu_now();
    plain();
    const double t2 = vqbench::thread_cpu_now();
    tf += t1 - t0;
    tp += t2 - t1;
  }
  const double n = double(state.iterations());
  state.counters["fps"] = n / tf;
  state.counters["ns_per_pixel"] = tf / n / pixels * 1e9;
  state.counters["plain_ns_per_pixel"] = tp / n / pixels * 1e9;
  state.counters["x_plain"] = tf / tp;
}

void BM_MorphFrame(benchmark::State& state) {
  RealMachine rm;
  std::vector<uint8_t> buffer(65536), tri(3 * 65536), raw;
  vq::datafile_C f(vq::datafile::morphpoints);
  uint8_t head[3] = {};
  if (f.read(head, 3) != 3) {
    state.SkipWithError("no generated data");
    return;
  }
  const uint16_t pix = uint16_t(head[1] | head[2] << 8);
  raw.resize(3 * pix);
  vq::morphing::loaddata(raw.data(), f, pix);
  vq::morphing::makefirst(tri.data(), tri.data() + 65536, tri.data() + 131072, raw.data(), pix);
  vq::morphing::loaddata(raw.data(), f, pix);
  vq::morphing::finddiff(tri.data(), tri.data() + 65536, tri.data() + 131072, raw.data(), pix, 96);
  vq::asmorph::mobuffer = buffer.data();
  vq::asmorph::mo192 = tri.data();
  vq::asmorph::pixies = pix;
  std::vector<uint8_t> screen(65536);
  measure(
      state, 51200,
      [] {
        vq::asmorph::gomorph();
        vq::asmorph::drawmorph();
      },
      [&] {
        // The same clear and copy, straight into host memory.
        std::memset(buffer.data(), 0, 51200);
        for (int r = 0; r < 200; ++r)
          std::memcpy(screen.data() + 32 + 320 * r, buffer.data() + 256 * r, 256);
        benchmark::DoNotOptimize(screen.data());
      });
}
BENCHMARK(BM_MorphFrame)->Unit(benchmark::kMillisecond);

void BM_ReliefFrame(benchmark::State& state) {
  RealMachine rm;
  std::vector<uint8_t> map(204800), buffer(65536), light(65536), screen(65536);
  vq::asmdune::dune_map = map.data();
  vq::asmdune::dune_buffer = buffer.data();
  vq::asmdune::dune_light = light.data();
  vq::relief::fixlight(light.data());
  vq::relief::loadplasma(map.data(), "VELQUARY.015", 0);
  vq::asmdune::duneplus = 64 * 257;
  double count = 45;
  measure(
      state, 64000,
      [&] {
        vq::relief::drawall(count);
        count += 0.005;
      },
      [&] {
        // One read per buffer byte and one lookup per pixel, all in host memory.
        for (int r = 0; r < 202; ++r)
          for (int j = 0; j < 324; ++j) buffer[324 * r + j] = map[(64 + r) * 512 + 32 + j];
        for (int y = 0; y < 200; ++y)
          for (int x = 0; x < 320; ++x)
            screen[320 * y + x] = light[buffer[324 * y + x + 2] << 8 | buffer[324 * y + x]];
        benchmark::DoNotOptimize(screen.data());
      });
}
BENCHMARK(BM_ReliefFrame)->Unit(benchmark::kMillisecond);

}  // namespace
