// The relief's inner loops and tables against slow versions of the same rules.
#include <gtest/gtest.h>

#include <vector>

#include "pc/pc.h"
#include "picture/picture_support.h"
#include "scenes/picture/asmdune.h"
#include "scenes/picture/dune.h"

namespace {

using vqtest::picture::random_bytes;
using vqtest::picture::screen;

TEST(DuneLoops, MakeplasmaTakesTheHighestOfThreeLayers) {
  const struct {
    uint16_t pl1, pl2, pl3;
  } cases[] = {{0, 0, 0},
               {32, 32, 32},
               {127 * 512 + 159, 64 * 512 + 100, 3 * 512 + 40},  // the largest drawall makes
               {65535, 65534, 65200}};                           // wrapping inside the window
  auto map = random_bytes(204800, 11);
  std::vector<uint8_t> buffer(65536);
  vq::asmdune::dune_map = map.data();
  vq::asmdune::dune_buffer = buffer.data();
  for (auto c : cases) {
    vq::asmdune::dunepl1 = c.pl1;
    vq::asmdune::dunepl2 = c.pl2;
    vq::asmdune::dunepl3 = c.pl3;
    vq::asmdune::makeplasma();
    for (int r = 0; r < 202; ++r)
      for (int j = 0; j < 324; ++j) {
        auto w = [&](uint16_t o) { return map[(64 + r) * 512 + o]; };
        const uint8_t want = std::max(
            {w(uint16_t(c.pl1 + j)), w(uint16_t(c.pl2 + 2 + j)), w(uint16_t(c.pl3 + 2 + j))});
        ASSERT_EQ(buffer[324 * r + j], want)
            << "offsets " << c.pl1 << " row " << r << " byte " << j;
      }
  }
}

class DuneScreen : public vqtest::MachineTest {
 protected:
  // Draws buffer through light at fade term k and checks every pixel against the lookup.
  void expect_shaded(const std::vector<uint8_t>& buffer, const std::vector<uint8_t>& light, int k) {
    vq::asmdune::dune_buffer = const_cast<uint8_t*>(buffer.data());
    vq::asmdune::dune_light = const_cast<uint8_t*>(light.data());
    vq::asmdune::duneplus = uint16_t(k * 257);
    vq::asmdune::drawrelieff();
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; x += 2) {
        const uint8_t* row = buffer.data() + 324 * y;
        const uint16_t pair =
            uint16_t(light[row[x + 2] * 256 + row[x]] | light[row[x + 3] * 256 + row[x + 1]] << 8);
        const uint16_t want = uint16_t(pair + uint16_t(k * 257));
        const uint16_t off = uint16_t(320 * y + x);
        ASSERT_EQ(screen(m, off), want & 0xFF) << "k " << k << " x " << x << " y " << y;
        ASSERT_EQ(screen(m, uint16_t(off + 1)), want >> 8) << "k " << k << " x " << x;
      }
  }
};

TEST_F(DuneScreen, DrawrelieffShadesEveryPixelFromItsLeftNeighbourPlusK) {
  pc::set_mode(0x13);
  std::vector<uint8_t> light(65536);
  for (size_t i = 0; i < light.size(); ++i) light[i] = uint8_t((i * 2654435761u) >> 26);  // 0..63
  const auto buffer = random_bytes(65536, 21);
  // k = 0, 64, a middle value, and the -1 a late last frame can give.
  for (int k : {0, 64, 23, -1}) expect_shaded(buffer, light, k);
}

TEST_F(DuneScreen, DrawrelieffMeetsEveryPairOfHeightsOfTheScenesOwnTable) {
  pc::set_mode(0x13);
  std::vector<uint8_t> light(65536);
  vq::relief::fixlight(light.data());
  // Each row's even bytes and its odd bytes are chains b, a, b, a + 1, ...: a pixel and its
  // left neighbour are then (a, b) or (b, a). Chain c holds b = c / 4 with 64 values of a, so
  // three frames meet all 65,536 pairs, flat ground, both clamps and (0, 0) among them.
  for (int frame = 0; frame < 3; ++frame) {
    std::vector<uint8_t> buffer(65536);
    for (int y = 0; y < 202; ++y)
      for (int j = 0; j < 324; ++j) {
        const int chain = (frame * 200 + y) * 2 + j % 2, slot = j / 2;
        buffer[324 * y + j] =
            uint8_t(slot % 2 == 0 ? chain / 4 : 64 * (chain % 4) + (slot / 2) % 64);
      }
    expect_shaded(buffer, light, frame == 0 ? 64 : frame == 1 ? 0 : -1);
  }
}

TEST(DuneTables, ShadingLightsRisingSlopesAndHigherGround) {
  std::vector<uint8_t> light(65536);
  vq::relief::fixlight(light.data());
  const struct {
    int a, b, shade;
  } cases[] = {
      {0, 0, 30},     {1, 1, 32},   {15, 15, 32}, {16, 16, 33},  {128, 128, 40},
      {255, 255, 47}, {255, 0, 63}, {0, 255, 0},  {100, 60, 47}, {60, 100, 27},
  };
  for (auto c : cases) EXPECT_EQ(light[c.a * 256 + c.b], c.shade) << c.a << ", " << c.b;
  for (int a = 1; a < 256; ++a) ASSERT_EQ(light[a * 257], 32 + (a >> 4)) << "flat at " << a;
  for (int v : light) ASSERT_LE(v, 63);
}

}  // namespace
