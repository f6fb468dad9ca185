// The fractal zoom's files: level 0 (VELQUARY.006), the 33 delta chunks (.005) and their
// lengths (.007), the palette (.011) and the renderer's row-range table (.004).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <future>
#include <thread>

#include "mkdata/fractal/zoomchoose.h"
#include "mkdata/fractal/zoomcodec.h"
#include "mkdata/fractal/zoomfractal.h"
#include "mkdata/registry.h"
#include "scenes/fractal/zoomview.h"

namespace {

using mkdata::Bytes;
using namespace mkdata::zoom;

// Colour 0 is the set and its edge; 1..255 run once round a cycle of hues, so that a smooth
// escape count gives neighbouring indices and the doubled pixels need small corrections.
Bytes palette() {
  struct Key {
    double at, r, g, b;
  };
  static const Key keys[] = {{0.00, 0.05, 0.02, 0.22}, {0.16, 0.10, 0.30, 0.80},
                             {0.32, 0.30, 0.82, 0.86}, {0.50, 0.96, 0.90, 0.52},
                             {0.66, 0.95, 0.50, 0.10}, {0.82, 0.66, 0.10, 0.38},
                             {1.00, 0.05, 0.02, 0.22}};
  Bytes p(768, 0);
  for (int i = 1; i < 256; ++i) {
    const double x = (i - 1) / double(kRamp);
    int k = 0;
    while (keys[k + 1].at < x) ++k;
    double u = (x - keys[k].at) / (keys[k + 1].at - keys[k].at);
    u = u * u * (3 - 2 * u);  // no kinks where the ramp turns
    const Key &a = keys[k], &b = keys[k + 1];
    p[i * 3] = uint8_t(std::lround((a.r + (b.r - a.r) * u) * 63));
    p[i * 3 + 1] = uint8_t(std::lround((a.g + (b.g - a.g) * u) * 63));
    p[i * 3 + 2] = uint8_t(std::lround((a.b + (b.b - a.b) * u) * 63));
  }
  return p;
}

// For each table index t and logical column, the rows whose finer-level sample lies inside
// the finer picture in every frame that uses the entry: n = 48 r + t of all 33 cycles (and
// t = 46, 47 for entry 45), so that no frame reads outside the picture at the seam.
Bytes rowranges() {
  constexpr int kFrames = 33 * 48, kCols = 160, kRows = 120;
  std::vector<uint8_t> inside(46 * kCols * kRows, 1);
  for (int n = 0; n < kFrames; ++n) {
    const vq::ZoomSteps z = vq::zoomsteps(n);
    for (int c = 0; c < kCols; ++c)
      for (int r = 0; r < kRows; ++r) {
        const int64_t x = z.shx + c * z.sdy + r * z.sdx, y = z.shy - c * z.sdx + r * z.sdy;
        if (x < 0 || x >= kSide * 256 || y < 0 || y >= kSide * 256)
          inside[(z.tune * kCols + c) * kRows + r] = 0;
      }
  }
  Bytes table(80 * 2 * 46 * 2);
  for (int t = 0; t < 46; ++t)
    for (int c = 0; c < kCols; ++c) {
      const uint8_t* col = &inside[(t * kCols + c) * kRows];
      int a = kRows, b = kRows;  // none: the whole column from the coarser level
      for (int r = 0, run = 0, from = 0; r <= kRows; ++r) {
        if (r < kRows && col[r]) {
          if (!run++) from = r;
        } else if (run) {
          if (run > b - a) a = from, b = r;
          run = 0;
        }
      }
      const int at = (c / 2) * 184 + (c % 2) * 92 + t * 2;
      table[at] = uint8_t(a);
      table[at + 1] = uint8_t(b);
    }
  return table;
}

// What the chunks may take together: the scene must fit beside the song with 64 KB of the
// default memory to spare, and the chunks are most of it (the memory test holds the whole).
constexpr size_t kChunkBudget = 384000;

// f(0) .. f(n - 1) on every core.
template <class F>
void in_parallel(int n, F f) {
  std::atomic<int> next{0};
  std::vector<std::future<void>> workers;
  for (unsigned w = 0; w < std::max(1u, std::thread::hardware_concurrency()); ++w)
    workers.push_back(std::async(std::launch::async, [&] {
      for (int j; (j = next++) < n;) f(j);
    }));
  for (auto& w : workers) w.get();
}

struct Chunks {
  Bytes bytes, lengths;
  std::vector<Level> held;  // what the program holds at each level
};

// Each level coded against what the program will hold, so errors never add up.
Chunks code_levels(const std::vector<Level>& truth, int64_t price) {
  Chunks c;
  c.held.push_back(truth[0]);
  for (int k = 0; k + 1 < kLevels; ++k) {
    const Level predicted = doubled(c.held.back());
    const Level delta = choose_deltas(predicted, truth[k + 1], price);
    const Bytes chunk = encode(delta);
    c.held.push_back(mkdata::zoom::apply(predicted, delta));
    c.bytes.insert(c.bytes.end(), chunk.begin(), chunk.end());
    c.lengths.push_back(uint8_t(chunk.size()));
    c.lengths.push_back(uint8_t(chunk.size() >> 8));
  }
  return c;
}

mkdata::Files make_zoom() {
  // Bands of rows on every core, the deep levels first: they cost most (long orbits near
  // the copy).
  constexpr int kBand = 8, kBands = kSide / kBand;
  std::vector<Level> truth(kLevels, Level(kSide * kSide));
  in_parallel(kLevels * kBands, [&](int j) {
    const int level = kLevels - 1 - j / kBands, band = j % kBands;
    render_rows(level, band * kBand, band * kBand + kBand, truth[level]);
  });
  in_parallel(kLevels, [&](int level) { clean_level(level, truth[level]); });
  Bytes level0(kSide * kSide);
  for (int i = 0; i < kSide * kSide; ++i) level0[i] = truth[0][(i % kSide) * kSide + i / kSide];
  // The lowest price of a bit at which the chunks fit: all of them when they do. Sixteen
  // prices at a time: the powers of two, then sixteen steps up to the first that fits.
  Chunks chunks = code_levels(truth, 0);
  auto first_fit = [&](auto price) {
    constexpr int kTries = 16;
    std::vector<Chunks> tries(kTries);
    in_parallel(kTries, [&](int i) { tries[i] = code_levels(truth, price(i)); });
    int i = 0;
    while (i + 1 < kTries && tries[i].bytes.size() > kChunkBudget) ++i;
    chunks = std::move(tries[i]);
    return price(i);
  };
  if (chunks.bytes.size() > kChunkBudget) {
    const int64_t dear = first_fit([](int i) { return int64_t(1) << i; }), cheap = dear / 2;
    if (dear > 1) first_fit([&](int i) { return cheap + (dear - cheap) * (i + 1) / 16; });
  }
  if (chunks.bytes.size() > kChunkBudget)
    std::fprintf(stderr, "mkdata: the zoom's chunks take %zu bytes, more than their %zu\n",
                 chunks.bytes.size(), kChunkBudget);
  for (int k = 1; k < kLevels; ++k)
    std::printf(
        "zoom level %2d: %5d bytes, one-colour 8x8 blocks %4.1f %% (true %4.1f %%), "
        "mean error %.3f steps\n",
        k, chunks.lengths[2 * k - 2] | chunks.lengths[2 * k - 1] << 8,
        100 * uniform_share(chunks.held[k]), 100 * uniform_share(truth[k]),
        mean_error(chunks.held[k], truth[k]));
  return {{"VELQUARY.004", rowranges()},
          {"VELQUARY.005", chunks.bytes},
          {"VELQUARY.006", level0},
          {"VELQUARY.007", chunks.lengths},
          {"VELQUARY.011", palette()}};
}

MKDATA_REGISTER("fractal zoom", make_zoom);

}  // namespace
