// The VGA's memory path against a slow model of four separate planes and their latches, on
// random register states: map mask, bit mask, read map select, chain-4.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>

#include "pc/vga.h"

namespace {

// Four planes byte by byte, as the VGA's documentation draws them.
struct Planes {
  std::array<std::array<uint8_t, 65536>, 4> plane{};
  std::array<uint8_t, 4> latch{};
  uint8_t map_mask = 0x0F, bit_mask = 0xFF, read_map = 0;
  bool chain4 = true;

  uint8_t read(uint16_t a) {
    int p = read_map & 3;
    if (chain4) {
      p = a & 3;
      a &= 0xFFFC;
    }
    for (int i = 0; i < 4; ++i) latch[i] = plane[i][a];
    return latch[p];
  }
  void write(uint16_t a, uint8_t v) {
    uint8_t enabled = map_mask & 0x0F;
    if (chain4) {
      enabled &= uint8_t(1 << (a & 3));
      a &= 0xFFFC;
    }
    for (int i = 0; i < 4; ++i)
      if (enabled & (1 << i)) plane[i][a] = uint8_t((v & bit_mask) | (latch[i] & ~bit_mask));
  }
};

TEST(VgaMemory, MatchesFourPlanesAndLatchesOnRandomRegisterStates) {
  std::mt19937 rng(14);
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  for (int round = 0; round < 20; ++round) {
    pc::Vga v;
    v.load_mode(0x13);
    Planes model;
    auto reg = [&](uint16_t index_port, uint8_t i, uint8_t x) {
      v.out(index_port, i, 0);
      v.out(uint16_t(index_port + 1), x, 0);
    };
    // Addresses within a few hundred bytes of each other, so reads load latches that the
    // writes then use, in both mappings.
    const uint16_t base = uint16_t(pick(65536));
    for (int op = 0; op < 4000; ++op) {
      const uint16_t a = uint16_t(base + pick(512));
      switch (pick(8)) {
        case 0:
          model.map_mask = uint8_t(pick(256));
          reg(0x3C4, 2, model.map_mask);
          break;
        case 1:
          model.chain4 = pick(2);
          reg(0x3C4, 4, model.chain4 ? 0x0E : 0x06);
          break;
        case 2:
          model.bit_mask = uint8_t(pick(256));
          reg(0x3CE, 8, model.bit_mask);
          break;
        case 3:
          model.read_map = uint8_t(pick(256));
          reg(0x3CE, 4, model.read_map);
          break;
        case 4:
        case 5:
          ASSERT_EQ(v.read(a), model.read(a)) << "round " << round << " op " << op;
          break;
        default: {
          const uint8_t x = uint8_t(pick(256));
          v.write(a, x);
          model.write(a, x);
        }
      }
    }
    for (int p = 0; p < 4; ++p)
      for (uint32_t i = 0; i < 1024; ++i) {
        const uint16_t a = uint16_t(base + i);
        ASSERT_EQ(v.plane_byte(p, a), model.plane[p][a]) << "round " << round << " plane " << p;
      }
  }
}

}  // namespace
