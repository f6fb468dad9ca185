// The morph's points (VELQUARY.017) and palette (VELQUARY.018).
#include <cmath>

#include "mkdata/picture/cloud.h"
#include "mkdata/registry.h"

namespace mkdata {

namespace {
constexpr size_t kPoints = 8000;

// One long ramp: every index between two colours is a colour between them, so a point's
// colour passes through its neighbours on the way.
Bytes morph_palette() {
  struct Stop {
    int index, r, g, b;
  };
  static const Stop stops[] = {
      {1, 8, 10, 38},    {40, 4, 28, 63},  {80, 22, 54, 63},  {112, 52, 63, 63}, {128, 63, 63, 60},
      {150, 63, 56, 26}, {180, 63, 36, 8}, {210, 60, 12, 16}, {235, 52, 8, 44},  {255, 34, 12, 63},
  };
  Bytes pal(768, 0);
  for (size_t s = 0; s + 1 < std::size(stops); ++s) {
    const Stop a = stops[s], b = stops[s + 1];
    for (int i = a.index; i <= b.index; ++i) {
      const double t = double(i - a.index) / (b.index - a.index);
      pal[3 * i] = uint8_t(std::lround(a.r + (b.r - a.r) * t));
      pal[3 * i + 1] = uint8_t(std::lround(a.g + (b.g - a.g) * t));
      pal[3 * i + 2] = uint8_t(std::lround(a.b + (b.b - a.b) * t));
    }
  }
  return pal;
}

Files make_morph() {
  auto pics = cloud::pictures(kPoints);
  cloud::pair_up(pics);
  Bytes pts;
  pts.push_back(uint8_t(pics.size() - 1));
  pts.push_back(uint8_t(kPoints & 0xFF));
  pts.push_back(uint8_t(kPoints >> 8));
  for (const auto& pic : pics)
    for (const cloud::Point& p : pic) {
      pts.push_back(p.x);
      pts.push_back(p.y);
      pts.push_back(p.c);
    }
  return {{"VELQUARY.017", pts}, {"VELQUARY.018", morph_palette()}};
}
}  // namespace

MKDATA_REGISTER("morph points and palette", make_morph);

}  // namespace mkdata
