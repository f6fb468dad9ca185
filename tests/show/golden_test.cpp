// What every scene shows, pinned: the first run's pictures against the golden ones in
// tests/golden, colour index by colour index and the palette. A picture that moved is written
// beside the build for a person to look at; `make golden` remakes them all after an intended
// change (it runs this test with VQ_GOLDEN_REMAKE=1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "host/png.h"
#include "show/show_runs.h"

namespace {

namespace fs = std::filesystem;
using vqtest::show::golden_name;
using vqtest::show::golden_times;

const std::string kGoldenDir = std::string(VQ_SOURCE_DIR) + "/tests/golden";
const std::string kMovedDir = std::string(VQ_BINARY_DIR) + "/golden";

// How two pictures differ, in words; empty when they do not.
std::string difference(const host::Indexed& want, const host::Indexed& got) {
  if (want.width != got.width || want.height != got.height) {
    std::ostringstream s;
    s << want.width << " x " << want.height << " became " << got.width << " x " << got.height;
    return s.str();
  }
  int n = 0, x0 = want.width, y0 = want.height, x1 = -1, y1 = -1;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x) {
      const size_t i = size_t(y) * want.width + x;
      if (want.pixels[i] == got.pixels[i]) continue;
      ++n;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  int colours = 0;
  for (size_t c = 0; c < 256; ++c)
    colours += !std::equal(want.rgb.begin() + 3 * c, want.rgb.begin() + 3 * c + 3,
                           got.rgb.begin() + 3 * c);
  if (!n && !colours) return "";
  std::ostringstream s;
  s << n << " pixels";
  if (n) s << " in (" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ")";
  s << " and " << colours << " palette colours differ";
  return s.str();
}

TEST(WholeShow, ShowsTheGoldenPictures) {
  const auto& run = vqtest::show::whole();
  const bool remake = std::getenv("VQ_GOLDEN_REMAKE") != nullptr;
  fs::remove_all(kMovedDir);  // only this run's moved pictures stay
  for (double t : golden_times()) {
    const std::string name = golden_name(t), got_path = run.file(name);
    const std::string want_path = kGoldenDir + "/" + name, moved = kMovedDir + "/" + name;
    host::Indexed got, want;
    ASSERT_TRUE(host::read_indexed_png(got_path, got)) << "no picture at song time " << t;
    if (remake) {
      fs::create_directories(kGoldenDir);
      ASSERT_TRUE(host::write_indexed_png(want_path, got)) << want_path;
      continue;
    }
    std::string why = "there is no golden picture";
    if (host::read_indexed_png(want_path, want)) why = difference(want, got);
    if (why.empty()) continue;
    fs::create_directories(kMovedDir);
    ASSERT_TRUE(host::write_indexed_png(moved, got)) << moved;
    ADD_FAILURE() << "song time " << t << ": " << why << "\n  golden: " << want_path
                  << "\n  shown:  " << moved
                  << "\n`make golden` remakes the golden pictures after an intended change";
  }
}

}  // namespace
