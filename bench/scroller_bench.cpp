// One frame of the flame scroller (the flame step every second frame, the fire through 80
// column records, the new text column on both pages) against a plain loop that writes the
// same number of bytes into emulated video memory: the price of the masks and the records.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "cpu_time.h"
#include "data.h"
#include "machine/driverstate.h"
#include "main/program.h"
#include "pc/machine.h"
#include "real_clock.h"
#include "scenes/scroller/flame.h"
#include "scenes/scroller/layout.h"
#include "scenes/scroller/scrdraw.h"
#include "scenes/scroller/stripe.h"

namespace {

using namespace vq::scroller;

void BM_ScrollerFrame(benchmark::State& state) {
  pc::Machine m(vqbench::real_clock());
  pc::attach(&m);
  vq::program_reset();
  std::vector<uint8_t> flamme(65536), data(65536);
  const std::vector<uint8_t> raw = vqbench::read_data(vq::datafile::font);
  if (vq::datafile_C(vq::datafile::tiles).read(data.data(), vq::datafile::tiles.size) <
      vq::datafile::tiles.size) {
    state.SkipWithError("no generated data");
    return;
  }
  for (int r = 0; r < 420; ++r)
    for (int k = 0; k < 15; ++k)
      flamme[size_t(kFontAt + r * 15 + k)] = data[size_t(kFontAt + r * 15 + k)] =
          raw[size_t(r * 19 + 1 + k)];
  // A burning fire, and the records of twenty columns of "WE" at the fastest level.
  uint8_t randtab[256];
  for (int i = 0; i < 256; ++i) randtab[i] = uint8_t(i * 7 % 3 ? 64 : 48);
  for (int i = 0; i < 200; ++i) {
    updateflame(flamme.data(), uint8_t(i & 1));
    seedflame(flamme.data(), randtab, uint8_t(i * 17), true);
  }
  vq::relspeed = 400;
  int writes = 2 * 3840;  // the text column, on both pages
  for (int j = 0; j < kDrawn; ++j) {
    const int line = 15 * 23 + 1 + j / 4;  // 'W', then on into 'X' as the font runs
    uint8_t* rec = flamme.data() + kRecordsAt + kRecordLen * j;
    compilemask(flamme.data() + kFontAt + line * 15 - 12, rec);
    for (int r = 0; r < rec[0]; ++r) writes += 2 * 2 * rec[1 + 6 * r + 4];
  }
  int frame = 0;
  double tf = 0, tp = 0;
  for (auto _ : state) {
    const double t0 = vqbench::thread_cpu_now();
    if (++frame % 2 == 0) {
      updateflame(flamme.data(), uint8_t(frame & 2));
      seedflame(flamme.data(), randtab, uint8_t(frame * 17), true);
    }
    drawflame(flamme.data(), 0);
    drawcolumn(data.data(), data.data() + kFontAt + 15 * 23 * 15, 0);
    drawcolumn(data.data(), data.data() + kFontAt + 15 * 23 * 15, kPage);
    const double t1 = vqbench::thread_cpu_now();
    for (int i = 0; i < writes; ++i) pc::vwrite(uint16_t(i), uint8_t(i));
    const double t2 = vqbench::thread_cpu_now();
    tf += t1 - t0;
    tp += t2 - t1;
  }
  const double n = double(state.iterations());
  state.counters["bytes"] = writes;
  state.counters["ns_per_byte"] = tf / n / writes * 1e9;
  state.counters["plain_ns_per_byte"] = tp / n / writes * 1e9;
  state.counters["x_plain"] = tf / tp;
  pc::attach(nullptr);
}
BENCHMARK(BM_ScrollerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
