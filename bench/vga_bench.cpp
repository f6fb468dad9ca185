// The emulated VGA's own costs, each against a plain reference measured in the same run: a
// video-memory byte (unchained, chain-4, latched copies and one plane) against a scalar
// byte-store loop of the same size, and one composed 320 x 240 picture and its trace hash in
// microseconds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "cpu_time.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "video/xgraf.h"

namespace {

constexpr uint32_t kBytes = 64000;

// This thread's CPU time: other processes on the machine do not count against either side.
double seconds_since(double t0) {
  return vqbench::thread_cpu_now() - t0;
}

// One byte a store, as a scalar loop on the host would write it (not vectorised: the
// emulated path cannot be either, so that would not be the rate a byte store runs at).
#if defined(__clang__)
__attribute__((noinline)) void plain_fill(uint8_t* p, uint32_t n, uint8_t v) {
#pragma clang loop vectorize(disable) interleave(disable)
  for (uint32_t i = 0; i < n; ++i) p[i] = uint8_t(i + v);
}
#else
__attribute__((noinline, optimize("no-tree-vectorize"))) void plain_fill(uint8_t* p, uint32_t n,
                                                                         uint8_t v) {
  for (uint32_t i = 0; i < n; ++i) p[i] = uint8_t(i + v);
}
#endif

struct Powered {
  pc::Machine m{pc::MachineConfig{}};
  Powered() { pc::attach(&m); }
  ~Powered() { pc::attach(nullptr); }
};

enum class Path { Unchained, Chain4, LatchedCopy, OnePlane };

// Bytes through the emulated path (one call a byte, or runs of them), then as many plain
// stores, in turns.
void BM_VideoByte(benchmark::State& state) {
  const Path path = Path(state.range(0));
  const bool runs = state.range(1) != 0;
  Powered pw;
  pc::set_mode(0x13);
  if (path != Path::Chain4) {
    pc::out8(0x3C4, 4);
    pc::out8(0x3C5, 0x06);     // unchained
    pc::out16(0x3C4, 0x0F02);  // all planes
  }
  if (path == Path::LatchedCopy) pc::out16(0x3CE, 0x0008);  // bit mask 0: the latches go
  if (path == Path::OnePlane) pc::out16(0x3C4, 0x0402);     // plane 2 alone
  std::vector<uint8_t> host(kBytes);
  double emulated = 0, plain = 0;
  uint8_t v = 0;
  for (auto _ : state) {
    ++v;
    double t0 = vqbench::thread_cpu_now();
    if (runs) {
      // As the scenes write: rows of 320 bytes from a buffer, or copied within the window.
      for (uint32_t row = 0; row < kBytes / 320; ++row) {
        if (path == Path::LatchedCopy) {
          if (row < kBytes / 640)
            pc::vcopy(uint16_t(row * 320), uint16_t(kBytes / 2 + row * 320), 320);
        } else {
          pc::vwrite_run(uint16_t(row * 320), &host[row * 320], 320);
        }
      }
    } else if (path == Path::LatchedCopy) {
      for (uint32_t i = 0; i < kBytes / 2; ++i) {
        pc::vread(uint16_t(i));
        pc::vwrite(uint16_t(i + kBytes / 2), 0);
      }
    } else {
      for (uint32_t off = 0; off < kBytes; ++off) pc::vwrite(uint16_t(off), uint8_t(off + v));
    }
    emulated += seconds_since(t0);
    t0 = vqbench::thread_cpu_now();
    plain_fill(host.data(), kBytes, v);
    benchmark::ClobberMemory();
    plain += seconds_since(t0);
  }
  benchmark::DoNotOptimize(host.data());
  // A latched copy moves half as many bytes as a fill writes.
  const double bytes = double(path == Path::LatchedCopy ? kBytes / 2 : kBytes);
  const double n = bytes * double(state.iterations());
  const double plain_n = double(kBytes) * double(state.iterations());
  state.counters["emulated_ns"] = emulated * 1e9 / n;
  state.counters["plain_ns"] = plain * 1e9 / plain_n;
  // The emulated rate as a share of the plain one: at least 1/3 wanted.
  state.counters["share_of_plain"] = emulated > 0 ? (plain / plain_n) / (emulated / n) : 0;
}
BENCHMARK(BM_VideoByte)
    ->ArgsProduct({{int(Path::Unchained), int(Path::Chain4), int(Path::LatchedCopy),
                    int(Path::OnePlane)},
                   {0, 1}})
    ->ArgNames({"unchained0_chain4_1_copy2_plane3", "runs"})
    ->Unit(benchmark::kMicrosecond);

// One 320 x 240 unchained picture composed, then hashed for the trace, each in microseconds.
void BM_ComposeAndHash(benchmark::State& state) {
  Powered pw;
  vq::modex(0);
  for (uint32_t off = 0; off < 65536; ++off) pc::vwrite(uint16_t(off), uint8_t(off * 7));
  double compose = 0, hash = 0;
  uint64_t sum = 0;
  pc::Picture p;  // one buffer, as the machine keeps it
  for (auto _ : state) {
    double t0 = vqbench::thread_cpu_now();
    pw.m.vga().latch_start();
    pw.m.vga().compose_into(p);
    compose += seconds_since(t0);
    t0 = vqbench::thread_cpu_now();
    sum += p.hash();
    hash += seconds_since(t0);
    benchmark::DoNotOptimize(p.pixels.data());
  }
  benchmark::DoNotOptimize(sum);
  const double it = double(state.iterations());
  state.counters["compose_us"] = compose * 1e6 / it;
  state.counters["hash_us"] = hash * 1e6 / it;
}
BENCHMARK(BM_ComposeAndHash)->Unit(benchmark::kMicrosecond);

}  // namespace
