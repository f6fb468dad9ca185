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
#include "scenes/voxel/asmvoxel.h"
#include "scenes/voxel/copper.h"
#include "scenes/voxel/landgen.h"
#include "scenes/voxel/voxrender.h"

namespace {

// A risen landscape, the real tables and sky, and a camera flying over it.
struct Flight {
  pc::Machine m{vqbench::real_clock()};
  std::vector<uint8_t> height, color, lookup, page, sky, copy;
  std::vector<uint16_t> randata;
  uint16_t frame = 0;
  Flight() : height(65536), color(65536), lookup(65536), page(65536), copy(65536), randata(1024) {
    pc::attach(&m);
    sky = vqbench::read_data(vq::datafile::sky);
    vq::precalc(lookup.data(), vq::copper_32);
    vq::srand(99);
    vq::ra1 = randata.data();
    vq::ra2 = vq::ra1 + 256;
    vq::ra3 = vq::ra1 + 512;
    vq::ra4 = vq::ra1 + 768;
    for (uint16_t* ra : {vq::ra1, vq::ra2, vq::ra3, vq::ra4}) vq::makerand(ra);
    for (int row = 0; row < 256; ++row) vq::makestrip(height.data(), int16_t(400 + row), 0.5f);
    for (int row = 0; row < 256; ++row) vq::colorstrip(height.data(), color.data(), uint8_t(row));
    vq::sseg = page.data();
    vq::hseg = height.data();
    vq::fseg = color.data();
    vq::lseg = lookup.data();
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
