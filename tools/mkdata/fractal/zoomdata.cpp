// The fractal zoom's files: level 0 (VELQUARY.006), the 33 delta chunks (.005) and their
// lengths (.007), the palette (.011) and the renderer's row-range table (.004).
#include <cmath>
#include <future>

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

// What one chunk may take: the scene must fit beside the song with 64 KB of the default
// memory to spare, and the chunks are most of it.
constexpr size_t kChunkShare = 10000;
constexpr int kMaxDrop = 8;

mkdata::Files make_zoom() {
  // The deep levels cost most (long orbits near the copy): each level on its own thread.
  std::vector<std::future<Level>> jobs;
  for (int l = 0; l < kLevels; ++l) jobs.push_back(std::async(std::launch::async, render_level, l));
  std::vector<Level> truth;
  for (auto& j : jobs) truth.push_back(j.get());
  Bytes level0(kSide * kSide);
  for (int i = 0; i < kSide * kSide; ++i) level0[i] = truth[0][(i % kSide) * kSide + i / kSide];
  // Each level is coded against what the program will hold, so errors never add up.
  Bytes chunks, lengths;
  Level held = truth[0];
  for (int k = 0; k + 1 < kLevels; ++k) {
    const Level predicted = doubled(held);
    // Near the copy the set's hairs make every level busy: a chunk over its share of the
    // memory lets its smallest corrections go, a step at a time, until it fits or the steps
    // reach kMaxDrop (the memory test holds the whole).
    Level delta;
    Bytes chunk;
    for (int drop = 0; drop <= kMaxDrop; ++drop) {
      delta = choose_deltas(predicted, truth[k + 1], drop);
      chunk = encode(delta);
      if (chunk.size() <= kChunkShare) break;
    }
    held = mkdata::zoom::apply(predicted, delta);
    chunks.insert(chunks.end(), chunk.begin(), chunk.end());
    lengths.push_back(uint8_t(chunk.size()));
    lengths.push_back(uint8_t(chunk.size() >> 8));
  }
  return {{"VELQUARY.004", rowranges()},
          {"VELQUARY.005", chunks},
          {"VELQUARY.006", level0},
          {"VELQUARY.007", lengths},
          {"VELQUARY.011", palette()}};
}

MKDATA_REGISTER("fractal zoom", make_zoom);

}  // namespace
