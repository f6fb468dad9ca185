// Page-relative access: display start with few register writes, four-plane block fills.
#include "video/vx.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fixture.h"
#include "support/portlog.h"
#include "video/xgraf.h"

namespace {

using Regs = std::vector<std::pair<int, int>>;

// Checks vq::vx against the emulated VGA in unchained mode, which the constructor sets up for each
// test. setoffset() moves the shown page and keeps its start in vx.offset; getpixel() reads
// relative to that start, while blockfill() and writepixel() take plain offsets into the window. A
// port log shows which register writes each call makes.
class Vx : public vqtest::ProgramTest {
 protected:
  Vx() { vq::modex(0); }
  pc::Vga& vga() { return m.vga(); }
};

TEST_F(Vx, SetoffsetWritesOnlyTheRegistersThatChange) {
  struct Case {
    uint16_t from, to;
    Regs writes;
  };
  // The low byte decides: if it changes, both registers are written, even when the high byte stays
  // the same, as from 0 to 100 (0064h). From 100 to 356 (0164h) the low byte stays 64h, so the
  // high byte goes out alone.
  const Case cases[] = {
      {0, 0, {}},
      {0, 19200, {{0x0C, 0x4B}}},  // low bytes both 00h
      {19200, 38400, {{0x0C, 0x96}}},
      {0, 100, {{0x0D, 0x64}, {0x0C, 0x00}}},
      {100, 356, {{0x0C, 0x01}}},
  };
  for (const Case& c : cases) {
    vq::vx.setoffset(c.from);
    vqtest::PortLog log(m);
    std::vector<bool> enabled;
    // The hook already installed is called first, so the port log keeps recording while this one
    // samples the interrupt flag.
    auto hook = m.on_port_write;
    m.on_port_write = [&](uint16_t p, uint8_t v) {
      hook(p, v);
      if (p == 0x3D5) enabled.push_back(m.interrupts_enabled());
    };
    vq::vx.setoffset(c.to);
    EXPECT_EQ(log.regs(0x3D4), c.writes) << c.from << " to " << c.to;
    EXPECT_EQ(vga().crtc_start(), c.to);
    EXPECT_EQ(vq::vx.offset, c.to);
    // Two writes go together with interrupts off; one needs no protection.
    for (bool e : enabled) EXPECT_EQ(e, c.writes.size() < 2) << c.from << " to " << c.to;
    EXPECT_TRUE(m.interrupts_enabled());
  }
}

TEST_F(Vx, BlockfillCountsIn16Bits) {
  struct Case {
    uint16_t start, end;
    uint32_t bytes;  // filled offsets, from start
  };
  // The length is end - start + 1 in 16 bits: 0 to 65535 gives 65536, which wraps to 0 and fills
  // nothing.
  const Case cases[] = {{5, 5, 1}, {100, 199, 100}, {0, 65535, 0}, {65530, 65535, 6}};
  for (const Case& c : cases) {
    vga().clear_memory();
    vqtest::PortLog log(m);
    vq::vx.blockfill(c.start, c.end, 0xC3);
    uint32_t filled = 0;
    for (uint32_t a = 0; a < 65536; ++a) {
      const bool in = a >= c.start && a < c.start + c.bytes;
      for (int p = 0; p < 4; ++p) ASSERT_EQ(vga().plane_byte(p, uint16_t(a)), in ? 0xC3 : 0) << a;
      filled += in;
    }
    EXPECT_EQ(filled, c.bytes);
    EXPECT_EQ(log.writes,
              (std::vector<vqtest::PortWrite>{{0x3C4, 2}, {0x3C5, 0x0F}, {0x3CF, 0xFF}}));
  }
  // The whole window takes two fills.
  for (int p = 0; p < 4; ++p) vga().set_plane_byte(p, 65535, 1);
  vq::vx.blockfill(0, 30000, 0);
  vq::vx.blockfill(30000, 65535, 0);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(vga().plane_byte(p, 65535), 0);
}

TEST_F(Vx, PixelsRelativeToTheShownPage) {
  vq::vx.setoffset(19200);
  vga().set_plane_byte(2, uint16_t(19200 + 80 * 3 + 1), 0x42);
  EXPECT_EQ(vq::vx.getpixel(6, 3), 0x42);
  // The arguments are offset, plane and colour. Offset 10 is taken from the start of the window,
  // although the shown page begins at 19200.
  vq::vx.writepixel(10, 1, 0x17);
  EXPECT_EQ(vga().plane_byte(1, 10), 0x17);
  EXPECT_EQ(vga().plane_byte(0, 10), 0);
  vq::vx.writepixel(11, 4, 0x18);  // plane numbers above 3 select no plane
  for (int p = 0; p < 4; ++p) EXPECT_EQ(vga().plane_byte(p, 11), 0);
}

}  // namespace
