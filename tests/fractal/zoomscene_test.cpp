// The zoom scene on the machine: where its chunks go, its slot on the song clock, its pages
// and scan-line setting, a late start, and a second run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "machine/driverstate.h"
#include "music/midihack.h"
#include "picture/picture_support.h"
#include "scenes/fractal/zoom.h"
#include "scenes/voxel/copper.h"
#include "support/fixture.h"
#include "support/portlog.h"
#include "video/xgraf.h"

namespace {

class ZoomScene : public vqtest::ProgramTest {
 protected:
  ZoomScene() {
    vq::relspeed = 400;
    vq::modex(0);  // the unchained mode, as the scroller leaves it
    m.on_frame = [this](const pc::Picture& p) {
      shown.push_back({song(), p.start, m.vga().crtc(9), p.hash()});
    };
  }
  void wait_until(int32_t units) {
    while (song() < units) {
    }
  }
  struct Shown {
    int32_t song;
    uint16_t start;
    uint8_t crtc9;
    uint64_t hash;
  };
  std::vector<Shown> shown;
};

TEST_F(ZoomScene, ChunksFillCopperWhileTheyFitWithTheirSpareBytes) {
  const auto file = vqtest::picture::data("VELQUARY.005");
  struct Case {
    std::vector<uint16_t> first;  // the first lengths; the rest are 100
    int in_copper;
  };
  const Case cases[] = {
      {{36832}, 0},              // 36,832 + 32 is exactly 36,864: to the heap
      {{36831}, 1},              // one byte less fits
      {{36000, 800}, 1},         // 36,032 fits, then 36,864 does not
      {{1000, 2000, 30000}, 3},  // 33,128 fits, the 100s after it too, up to 36,864
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> lengths(vq::zoom_chunks, 100);
    std::copy(c.first.begin(), c.first.end(), lengths.begin());
    int expect = c.in_copper;
    if (c.first.size() == 3) expect = 3 + (36864 - 1 - 33128) / 132;
    std::memcpy(vq::datalengths, lengths.data(), sizeof vq::datalengths);
    std::fill(vq::copper, vq::copper + vq::copper_size, 0xAA);
    const uint64_t before = m.heap().used();
    const size_t blocks = m.heap().blocks();
    vq::loadchunks();
    EXPECT_EQ(vq::csdata, expect) << c.first[0];
    EXPECT_EQ(m.heap().blocks(), blocks + size_t(vq::zoom_chunks - expect));
    uint32_t at = 0, from = 0;
    for (int k = 0; k < vq::zoom_chunks; ++k) {
      if (k < expect) {
        EXPECT_EQ(vq::bitdata[k], vq::copper_32 + at) << k;
      } else {
        EXPECT_TRUE(vq::bitdata[k] < vq::copper_32 ||
                    vq::bitdata[k] >= vq::copper_32 + vq::copper_size)
            << k;
      }
      ASSERT_TRUE(
          std::equal(file.begin() + from, file.begin() + from + lengths[k], vq::bitdata[k]));
      for (int i = 0; i < 32; ++i) ASSERT_EQ(vq::bitdata[k][lengths[k] + i], 0) << k;
      at += lengths[k] + 32u;
      from += lengths[k];
    }
    vq::freechunks();
    EXPECT_EQ(m.heap().used(), before);
  }
}

TEST_F(ZoomScene, EndsOnItsFrame1564AndTwoRunsPlayAlike) {
  vqtest::PortLog log(m, 0x3D4, 0x3D5);
  const uint64_t heap = m.heap().used();
  vq::zoom();
  const int32_t end = song();
  // The 1,564th frame waits until about 120,971, and its picture stays.
  EXPECT_GE(end, 120967);
  EXPECT_LT(end, 120980);
  EXPECT_EQ(m.vga().crtc(9), 0x41);
  EXPECT_EQ(m.heap().used(), heap);
  // One start-address write a frame (the high byte only), plus the two of the opening's
  // page transition.
  int starts = 0;
  for (const auto& [reg, v] : log.regs(0x3D4)) starts += reg == 0x0C;
  EXPECT_EQ(starts, 1564 + 2);
  std::set<uint16_t> pages;
  std::vector<uint64_t> first;
  for (const Shown& s : shown)
    if (s.song >= 69050) {
      pages.insert(s.start);
      EXPECT_EQ(s.crtc9, 0x43);
    }
  for (const Shown& s : shown)
    if (first.empty() || first.back() != s.hash) first.push_back(s.hash);
  EXPECT_EQ(pages, (std::set<uint16_t>{0, 0x4B00, 0x9600}));
  EXPECT_NE(shown.back().hash, shown.front().hash);

  // A second pass: a fresh clock, the same pictures in the same order, from the load on.
  vq::modex(0);
  start_scene_clock();
  shown.clear();
  vq::zoom();
  EXPECT_EQ(song(), end);
  std::vector<uint64_t> second;
  for (const Shown& s : shown)
    if (second.empty() || second.back() != s.hash) second.push_back(s.hash);
  EXPECT_EQ(second, first);

  EXPECT_EQ(m.heap().used(), heap);
}

TEST_F(ZoomScene, ALateStartNeverWaitsAndEndsBlackAfter121000) {
  wait_until(100000);
  vq::zoom();
  const int32_t end = song();
  EXPECT_GT(end, 121000);
  EXPECT_LT(end, 121000 + 100);
  EXPECT_EQ(m.vga().crtc(9), 0x41);
  // modex(0): every colour black and all of video memory cleared.
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(m.vga().dac(i, c), 0);
  for (int p = 0; p < 4; ++p)
    for (int off = 0; off < 65536; off += 61) ASSERT_EQ(m.vga().plane_byte(p, uint16_t(off)), 0);
  // Frames followed each other as fast as the display takes them.
  int frames = 0;
  for (size_t i = 1; i < shown.size(); ++i) frames += shown[i].start != shown[i - 1].start;
  EXPECT_GT(frames, (121000 - 100000) / 20);
}

}  // namespace

namespace {

// The scene's peak with the song loaded, on a machine with 64 KB less than the default.
TEST(ZoomMemory, FitsTheDefaultBudgetWithTheSongAnd64KbToSpare) {
  pc::MachineConfig cfg = vqtest::virtual_config();
  cfg.memory_kb = 600 - 64;
  pc::Machine m(cfg);
  pc::attach(&m);
  m.on_text = [](std::string_view) {};
  vq::program_reset();
  vq::timer_construct();
  vq::keyscan_construct();
  vq::guson = 1;
  vq::smidistart();
  vq::musicstart = uint32_t(vq::timer.readtimer());
  vq::start_song_clock(vq::musicstart);
  vq::callmidi = 1;
  vq::modex(0);
  const uint64_t song = m.heap().used();
  uint64_t peak = 0;
  m.on_frame = [&](const pc::Picture&) {
    peak = std::max(peak, m.heap().used());
    // Everything is loaded before the dive's first frame; a few frames of it are enough.
    if (m.song_units().value_or(0) > 69200) m.request_end();
  };
  bool ended = false;
  try {
    vq::zoom();
  } catch (const pc::RunEnded&) {
    ended = true;
  } catch (const pc::ProgramExit& e) {
    ADD_FAILURE() << "the scene ran out of memory (status " << e.status << ")";
  }
  EXPECT_TRUE(ended);
  EXPECT_GT(song, 30000u);  // the song really is in memory
  EXPECT_LE(peak + 65536, 600u * 1024);
  m.on_frame = nullptr;
  try {
    vq::smidireset();
    vq::keyscan_destroy();
    vq::timer_destroy();
  } catch (...) {
  }
  pc::attach(nullptr);
}

}  // namespace
