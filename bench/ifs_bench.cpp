// One frame of the fractal tree on the real clock: the floor squeezed into the plane, five
// trunks of 255 branches, the plane to the screen. Against the same frame drawn into host
// memory, so the ratio is the price of the trip through the VGA.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "main/program.h"
#include "pc/machine.h"
#include "real_clock.h"
#include "scenes/fractal/asmifs.h"
#include "scenes/fractal/ifs.h"

namespace {

void BM_IfsFrame(benchmark::State& state) {
  pc::Machine m(vqbench::real_clock());
  pc::attach(&m);
  vq::program_reset();
  pc::set_mode(0x13);
  namespace t = vq::ifstree;
  std::vector<uint8_t> orig(64000), plane(65536), screen(65536);
  for (size_t i = 0; i < orig.size(); ++i) orig[i] = uint8_t(1 + i * 7 % 63);
  std::vector<int16_t> sins(256), coss(256);
  t::maketables(sins.data(), coss.data());
  t::sintab = sins.data();
  t::costab = coss.data();
  t::number = 5;
  t::rfac1 = 33;
  t::rfac2 = 43;
  float pro = 0.5f;
  auto draw = [&] {
    t::scale(orig.data(), plane.data(), t::turn(pro));
    vq::asmifs::skheight = 7 * 257;
    t::setparameters(pro);
    vq::asmifs::segptr = plane.data();
    for (int k = 0; k < 5; ++k) t::drawifs(121 * 256, 93 * 256, k * 51 + int(pro * 900), 6912, 0);
    pro = pro < 0.85f ? pro + 0.0001f : 0.5f;
  };
  double tf = 0, tp = 0;
  for (auto _ : state) {
    const double t0 = vqbench::thread_cpu_now();
    draw();
    t::drawpage(plane.data());
    const double t1 = vqbench::thread_cpu_now();
    draw();
    for (int r = 0; r < 200; ++r)
      std::memcpy(screen.data() + 32 + 320 * r, plane.data() + 256 * r, 256);
    benchmark::DoNotOptimize(screen.data());
    const double t2 = vqbench::thread_cpu_now();
    tf += t1 - t0;
    tp += t2 - t1;
  }
  const double n = double(state.iterations());
  state.counters["fps"] = n / tf;
  state.counters["plain_fps"] = n / tp;
  state.counters["x_plain"] = tf / tp;
  pc::attach(nullptr);
}
BENCHMARK(BM_IfsFrame)->Unit(benchmark::kMillisecond);

}  // namespace
