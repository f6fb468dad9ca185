// The relief's map, gradients, fades and phases on the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "machine/driverstate.h"
#include "machine/timebase.h"
#include "machine/timeline.h"
#include "machine/timer.h"
#include "pc/pc.h"
#include "picture/picture_support.h"
#include "scenes/picture/asmdune.h"
#include "scenes/picture/dune.h"
#include "video/xgraf.h"

namespace {

using vqtest::picture::read_bytes;

class DuneMap : public vqtest::MachineTest {
 protected:
  std::vector<uint8_t> map = std::vector<uint8_t>(204800, 0);
  uint8_t at(int y, int x) const { return map[y * 512 + x]; }
};

TEST_F(DuneMap, TiledPictureRepeatsEvery256ColumnsAnd200Rows) {
  const auto pic = read_bytes(vqtest::data_dir() + "/VELQUARY.015");
  vq::relief::loadplasma(map.data(), "VELQUARY.015", 0);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 512; ++x)
      ASSERT_EQ(at(y, x), pic[(y % 200) * 256 + x % 256]) << y << "," << x;
}

TEST_F(DuneMap, MirroredPictureIsSymmetricAboutBothCentreLines) {
  const auto pic = read_bytes(vqtest::data_dir() + "/VELQUARY.016");
  vq::relief::loadplasma(map.data(), "VELQUARY.016", 1);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint8_t v = pic[y * 256 + x];
      ASSERT_EQ(at(y, x), v);
      ASSERT_EQ(at(y, 511 - x), v);
      ASSERT_EQ(at(399 - y, x), v);
      ASSERT_EQ(at(399 - y, 511 - x), v);
    }
}

TEST_F(DuneMap, FlipInvertsEveryHeight) {
  const auto before = vqtest::picture::random_bytes(204800, 5);
  map = before;
  vq::relief::flip(map.data());
  for (size_t i = 0; i < map.size(); ++i) ASSERT_EQ(map[i], 255 - before[i]) << i;
}

TEST_F(DuneMap, SetpalLoadsOneGradientIntoEntries64To127) {
  vq::relief::setrgbdefault();
  const auto file = read_bytes(vqtest::data_dir() + "/VELQUARY.019");
  ASSERT_EQ(std::vector<uint8_t>(vq::rgb, vq::rgb + 768), file);
  pc::set_mode(0x13);
  for (int no : {0, 1, 2}) {
    vq::relief::setpal(no);
    for (int e = 0; e < 64; ++e)
      for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(m.vga().dac(64 + e, c), file[3 * (64 * (no + 1) + e) + c]) << no << " " << e;
        ASSERT_EQ(m.vga().dac(e, c), 0) << "entry " << e << " stays black";
      }
  }
}

TEST(DuneFades, InAndOutEachLastAFifthOfThePhase) {
  const int32_t msek = 14000;
  const struct {
    int32_t now, k;
  } cases[] = {{0, 0},      {1400, 32},  {2799, 63},  {2800, 64}, {2801, 64}, {7000, 64},
               {11199, 64}, {11200, 64}, {12600, 32}, {13999, 0}, {14000, 0}, {14050, -1}};
  // Frames in time order; between the fades k keeps the last fade-in frame's value.
  int32_t k = 0;
  for (auto c : cases) {
    k = vq::relief::fadeterm(c.now, msek, k);
    EXPECT_EQ(k, c.k) << "at " << c.now;
  }
  // Without a frame exactly at the end of the fade-in, the plateau stays below 64.
  EXPECT_EQ(vq::relief::fadeterm(5000, msek, vq::relief::fadeterm(2790, msek, 0)), 63);
  // Long phases keep their proportions (a 16-bit fade-out point would overflow here).
  EXPECT_EQ(vq::relief::fadeterm(80000 - 8000, 80000, 64), 32);
  EXPECT_EQ(vq::relief::fadeterm(16000, 80000, 0), 64);
  EXPECT_EQ(vq::relief::fadeterm(2, 4, 64), 0) << "no fades fit";
}

class DuneScene : public vqtest::ProgramTest {
 protected:
  // The scene clock at `units` since the scene sequence began.
  void wait_for_song(int32_t units) {
    while (song() < units) pc::idle();
  }
};

TEST_F(DuneScene, ThreePhasesEndAt290000) {
  // As in a full sequence: the scene before it ends at 245,500.
  wait_for_song(vq::timeline::kIfsEnd);
  vq::dune();
  EXPECT_GE(song(), 289990);
  EXPECT_LE(song(), 290015);
  // The last phase has faded its relief out: everything is black or below the gradient.
  int lit = 0;
  for (uint32_t off = 0; off < 64000; ++off) lit += vqtest::picture::screen(m, uint16_t(off)) >= 64;
  EXPECT_EQ(lit, 0);
}

TEST_F(DuneScene, StartingAfterItsSlotEndsAtOnce) {
  wait_for_song(290100);
  const int32_t before = song();
  vq::dune();
  EXPECT_LT(song() - before, 200);  // only the set-up: mode, palettes, maps
}

TEST_F(DuneScene, APhaseFadesInAndOutOverAFifthOfItsLengthEach) {
  std::vector<uint8_t> map(204800), buffer(65536), light(65536);
  vq::asmdune::dune_map = map.data();
  vq::asmdune::dune_buffer = buffer.data();
  vq::asmdune::dune_light = light.data();
  vq::relief::loadplasma(map.data(), "VELQUARY.015", 0);
  vq::relief::fixlight(light.data());
  pc::set_mode(0x13);
  const int32_t start = vq::timer.readtimer();
  // The fade term each shown picture was drawn with, by the time it was shown.
  std::vector<std::pair<double, int>> seen;
  m.on_frame = [&](const pc::Picture&) {
    seen.push_back(
        {(vq::ticks - start) * vq::timebase::kUnitsPerTick, int16_t(vq::asmdune::duneplus) / 257});
  };
  vq::relief::gomorph(14000, start);
  m.on_frame = nullptr;
  ASSERT_GT(seen.size(), 900u);  // 70 pictures a second
  for (auto [t, k] : seen) {
    const double want = std::min({64.0, t * 64 / 2800, (14000 - t) * 64 / 2800});
    ASSERT_NEAR(k, std::max(want, 0.0), 2.0) << "at " << t;
  }
}

TEST_F(DuneScene, APhaseTooShortForItsFadesEndsAtOnce) {
  std::vector<uint8_t> map(204800), buffer(65536), light(65536);
  vq::asmdune::dune_map = map.data();
  vq::asmdune::dune_buffer = buffer.data();
  vq::asmdune::dune_light = light.data();
  vq::asmdune::duneplus = 0x1234;
  const int32_t start = vq::timer.readtimer();
  for (int32_t msek : {4, 0, -100}) vq::relief::gomorph(msek, start);
  EXPECT_EQ(vq::asmdune::duneplus, 0x1234) << "no frame was drawn";
}

}  // namespace
