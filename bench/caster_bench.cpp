// The landscape's host-side work per frame, piece by piece: the cast, the averaged slots, the
// sky and the two new map rows, each against a plain copy of the page's 64 KiB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "data.h"
#include "machine/helpers.h"
#include "pc/machine.h"
#include "real_clock.h"
#include "risen_land.h"
#include "scenes/voxel/asmvoxel.h"
#include "scenes/voxel/copper.h"
#include "scenes/voxel/landgen.h"
#include "scenes/voxel/voxrender.h"

namespace {

// A risen landscape, the real tables and sky, and a camera flying over it.
struct Flight : vqbench::RisenLand {
  pc::Machine m{vqbench::real_clock()};
  std::vector<uint8_t> copy = std::vector<uint8_t>(65536);
  uint16_t frame = 0;
  Flight() {
    pc::attach(&m);
    rise(99);
  }
  ~Flight() { pc::attach(nullptr); }
  // The camera holds its height over the land as the scene's autopilot does, so that as many
  // steps show as in the flight.
  void next() {
    ++frame;
    vq::voxpos = uint16_t(frame * 181);
    vq::voypos = uint16_t(frame * 2);
    const int x = (vq::voxpos >> 8) + 4, y = vq::voypos;
    const int under = height[size_t((y & 255) << 8 | (x & 255))];
    const int ahead = height[size_t(((y + 20) & 255) << 8 | (x & 255))];
    vq::alti = uint8_t(std::clamp(std::max(under, ahead) - 110, 0, 127));
  }
  // A host copy of the page, as the reference.
  void plain() {
    std::memcpy(copy.data(), page.data(), 65536);
    benchmark::DoNotOptimize(copy.data());
  }
};

void BM_LandscapeHostWork(benchmark::State& state) {
  Flight f;
  using clock = std::chrono::steady_clock;
  double t[5] = {};
  for (auto _ : state) {
    f.next();
    const auto a = clock::now();
    vq::asmvox();
    const auto b = clock::now();
    vq::interpolate();
    const auto c = clock::now();
    vq::fixsky(f.page.data(), f.sky.data(), int8_t(f.frame), 0);
    const auto d = clock::now();
    const int16_t row = int16_t(400 + f.frame * 2);
    vq::makestrip(f.height.data(), row, 0.5f);
    vq::makestrip(f.height.data(), int16_t(row + 1), 0.5f);
    vq::colorstrip(f.height.data(), f.color.data(), uint8_t(row - 2));
    vq::colorstrip(f.height.data(), f.color.data(), uint8_t(row - 1));
    const auto e = clock::now();
    f.plain();
    const auto g = clock::now();
    const auto us = [](auto from, auto to) {
      return std::chrono::duration<double, std::micro>(to - from).count();
    };
    t[0] += us(a, b), t[1] += us(b, c), t[2] += us(c, d), t[3] += us(d, e), t[4] += us(e, g);
  }
  const double n = double(state.iterations());
  state.counters["cast_us"] = t[0] / n;
  state.counters["interpolate_us"] = t[1] / n;
  state.counters["sky_us"] = t[2] / n;
  state.counters["strips_us"] = t[3] / n;
  state.counters["cast/host_copy"] = t[0] / t[4];
  state.counters["all/host_copy"] = (t[0] + t[1] + t[2] + t[3]) / t[4];
}
BENCHMARK(BM_LandscapeHostWork)->Unit(benchmark::kMicrosecond);

}  // namespace
