// The generated zoom data: sizes, a smooth palette, a row-range table that never sends a
// finer sample outside its picture, and 34 levels that are all alive, the deep ones without
// specks of the edge.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "machine/datafile.h"
#include "mkdata/fractal/zoomclean.h"
#include "mkdata/fractal/zoomfractal.h"
#include "picture/picture_support.h"
#include "scenes/fractal/zoomcode.h"
#include "scenes/fractal/zoomview.h"

namespace {

using vqtest::picture::data;

std::vector<uint16_t> lengths() {
  const auto f = data("VELQUARY.007");
  std::vector<uint16_t> l;
  for (size_t i = 0; i + 1 < f.size(); i += 2) l.push_back(uint16_t(f[i] | f[i + 1] << 8));
  return l;
}

TEST(ZoomData, SizesAndASmoothPalette) {
  EXPECT_EQ(data("VELQUARY.004").size(), vq::datafile::zoomrows.size);
  EXPECT_EQ(data("VELQUARY.006").size(), vq::datafile::zoomlevel0.size);
  const auto l = lengths();
  ASSERT_EQ(l.size(), 33u);
  size_t sum = 0;
  for (uint16_t n : l) {
    EXPECT_LT(n, 65504);
    sum += n;
  }
  EXPECT_EQ(data("VELQUARY.005").size(), sum);
  const auto pal = data("VELQUARY.011");
  ASSERT_EQ(pal.size(), vq::datafile::zoompal.size);
  EXPECT_EQ(pal[0] | pal[1] | pal[2], 0);  // the set and its edge
  for (int i = 1; i < 256; ++i) {
    const int j = i == 255 ? 1 : i + 1;  // the ramp closes on itself
    for (int c = 0; c < 3; ++c) {
      ASSERT_LE(pal[i * 3 + c], 63);
      EXPECT_LE(std::abs(pal[i * 3 + c] - pal[j * 3 + c]), 3) << i;
    }
  }
}

TEST(ZoomData, FinerRowsSampleInsideTheFinerPictureInEveryFrame) {
  const auto t = data("VELQUARY.004");
  ASSERT_EQ(t.size(), vq::datafile::zoomrows.size);
  auto entry = [&](int c, int tune) {
    const int at = (c / 2) * 184 + (c % 2) * 92 + tune * 2;
    return std::pair<int, int>(t[at], t[at + 1]);
  };
  for (int n = 0; n < 33 * 48; ++n) {
    const vq::ZoomSteps z = vq::zoomsteps(n);
    for (int c = 0; c < 160; ++c) {
      const auto [a, b] = entry(c, z.tune);
      ASSERT_LE(a, b);
      ASSERT_LE(b, 120);
      for (int r = a; r < b; ++r) {
        const int64_t x = z.shx + c * z.sdy + r * z.sdx, y = z.shy - c * z.sdx + r * z.sdy;
        ASSERT_TRUE(x >= 0 && x < 192 * 256 && y >= 0 && y < 192 * 256)
            << n << ": " << c << "," << r;
      }
    }
  }
  // And it uses the finer picture: a square of 96 logical pixels at t = 0, nearly the whole
  // screen at t = 45.
  const auto [a0, b0] = entry(80, 0);
  EXPECT_NEAR(b0 - a0, 96, 3);
  int finer = 0;
  for (int c = 0; c < 160; ++c) finer += entry(c, 45).second - entry(c, 45).first;
  EXPECT_GT(finer, 160 * 120 * 8 / 10);
}

TEST(ZoomData, EveryLevelOfTheDiveIsAlive) {
  const auto level0 = data("VELQUARY.006"), chunks = data("VELQUARY.005");
  const auto l = lengths();
  std::vector<uint8_t> held(0xC000), next(0xC000);
  for (int i = 0; i < 192 * 192; ++i) held[(i % 192) * 256 + i / 192] = level0[i];
  size_t at = 0;
  for (int level = 0; level < 34; ++level) {
    std::set<uint8_t> colours;
    int edge = 0;
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 192; ++x) {
        colours.insert(held[y * 256 + x]);
        edge += held[y * 256 + x] == 0;
      }
    EXPECT_GT(colours.size(), 40u) << "level " << level;
    EXPECT_LT(edge, 192 * 192 * 2 / 3) << "level " << level;
    if (level >= mkdata::zoom::kEdgeLevels) {
      // No piece of the edge too small to draw: the halo round the copy is not strewn with
      // black dashes.
      std::vector<uint8_t> l(192 * 192);
      for (int i = 0; i < 192 * 192; ++i) l[i] = held[(i / 192) * 256 + i % 192];
      std::vector<uint8_t> clean = l;
      mkdata::zoom::drop_fragments(clean, 192);
      EXPECT_EQ(clean, l) << "level " << level;
    }
    if (level == 33) break;
    for (int s = 0; s < 12; ++s) vq::roughsplit(held.data(), next.data(), s);
    std::vector<uint8_t> chunk(chunks.begin() + at, chunks.begin() + at + l[level]);
    chunk.resize(chunk.size() + vq::chunk_spare, 0);
    for (int no = 0; no < 36; ++no) vq::finemask(chunk.data(), next.data(), no, l[level]);
    EXPECT_EQ(vq::datas, chunk.data() + l[level]) << "chunk " << level;
    // Each level brings detail the doubled one did not have.
    int changed = 0;
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 192; ++x)
        changed += next[y * 256 + x] != held[(48 + y / 2) * 256 + 48 + x / 2];
    EXPECT_GT(changed, 192 * 192 / 20) << "level " << level + 1;
    held.swap(next);
    at += l[level];
  }
}

}  // namespace

namespace {

// Broken zoom files are named before the screen changes.
TEST(ZoomData, TheStartUpCheckNamesMissingShortAndOverlongFiles) {
  using vqtest::picture::DataCopy;
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;  // empty: removed
    const char* says;
  };
  std::vector<uint8_t> lengths(66, 0);
  lengths[64] = 0x10, lengths[65] = 0x27;  // chunk 32 alone: 10,000 bytes
  const Case cases[] = {
      {"VELQUARY.004", {}, "VELQUARY.004 (read by zoom) is missing"},
      {"VELQUARY.006", std::vector<uint8_t>(vq::datafile::zoomlevel0.size - 1),
       "VELQUARY.006 (read by zoom) is too short"},
      {"VELQUARY.007", std::vector<uint8_t>(vq::datafile::zoomlengths.size - 1),
       "VELQUARY.007 (read by zoom) is too short"},
      // The chunk file is exactly as long as the lengths add up to.
      {"VELQUARY.005",
       {},
       "': expected 10000 bytes (the chunk lengths in VELQUARY.007 add up to that), found none"},
      {"VELQUARY.005", std::vector<uint8_t>(9999),
       "VELQUARY.005 (read by zoom) is too short: expected 10000 bytes (the chunk lengths in "
       "VELQUARY.007 add up to that), found 9999"},
      {"VELQUARY.005", std::vector<uint8_t>(10001),
       "VELQUARY.007 (read by zoom) is not usable: its 33 chunk lengths add up to 10000 bytes, "
       "but VELQUARY.005 holds 10001"},
      // Every chunk as long as it can be: more than the most memory a machine is given.
      {"VELQUARY.007", std::vector<uint8_t>(66, 0xFF),
       "VELQUARY.007 (read by zoom) is not usable: its chunk lengths need 2114 KB of memory, "
       "more than any machine has (1024 KB)"},
  };
  for (const Case& c : cases) {
    DataCopy dir;
    if (c.bytes.empty())
      std::filesystem::remove(dir.file(c.file));
    else
      dir.put(c.file, c.bytes);
    if (std::string(c.file) == "VELQUARY.005") dir.put("VELQUARY.007", lengths);
    const auto r = vqtest::run_cli({"--headless", "--data", dir.path(), "--trace", dir.file("t")});
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(vqtest::read_file(dir.file("t")).find("\"mode\""), std::string::npos) << c.file;
  }
}

}  // namespace
