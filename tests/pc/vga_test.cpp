// The VGA registers the program relies on, seen from the ports and the A000h window.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pc/pc.h"
#include "support/fixture.h"

namespace {

using vqtest::MachineTest;

void crtc(uint8_t i, uint8_t v) {
  pc::out8(0x3D4, i);
  pc::out8(0x3D5, v);
}
void seq(uint8_t i, uint8_t v) {
  pc::out8(0x3C4, i);
  pc::out8(0x3C5, v);
}
void gc(uint8_t i, uint8_t v) {
  pc::out8(0x3CE, i);
  pc::out8(0x3CF, v);
}
void wait_retrace() {
  while (pc::in8(0x3DA) & 0x08) {
  }
  while (!(pc::in8(0x3DA) & 0x08)) {
  }
}
// The vertical registers of the unchained 480-line mode, over a BIOS mode 13h.
void unchained_480() {
  pc::set_mode(0x13);
  seq(4, 0x06);
  pc::out8(0x3C2, 0xE3);
  crtc(0x11, 0x0E);
  for (auto [i, v] : {std::pair{0x06, 0x0D},
                      {0x07, 0x3E},
                      {0x09, 0x41},
                      {0x10, 0xEA},
                      {0x11, 0xAC},
                      {0x12, 0xDF},
                      {0x14, 0x00},
                      {0x17, 0xE3}})
    crtc(uint8_t(i), uint8_t(v));
  seq(2, 0x0F);
}

class Vga : public MachineTest {
 protected:
  pc::Vga& vga() { return m.vga(); }
};

TEST_F(Vga, CrtcWriteProtectionGuardsRegisters0To7Only) {
  struct Case {
    uint8_t reg11, reg, value, expect;
  };
  // Mode 13h values: 06h = BFh, 07h = 1Fh, 08h = 00h.
  const Case cases[] = {
      {0x8E, 0x06, 0x0D, 0xBF},  // protected
      {0x8E, 0x00, 0x12, 0x5F},  // protected
      {0x8E, 0x07, 0x00, 0x0F},  // protected except line compare bit 8 (bit 4)
      {0x8E, 0x08, 0x05, 0x05},  // 08h is never protected
      {0x0E, 0x06, 0x0D, 0x0D},  // protection off
      {0x0E, 0x07, 0x3E, 0x3E},
  };
  for (const Case& c : cases) {
    pc::set_mode(0x13);
    crtc(0x11, c.reg11);
    crtc(c.reg, c.value);
    EXPECT_EQ(vga().crtc(c.reg), c.expect)
        << "register " << int(c.reg) << " with 11h = " << int(c.reg11);
  }
}

TEST_F(Vga, ChainFourAndUnchainedAddressing) {
  pc::set_mode(0x13);
  for (int off = 0; off < 8; ++off) pc::vwrite(uint16_t(off), uint8_t(0x10 + off));
  // Chain-4: plane off & 3, at the plane address off with the low two bits cleared.
  for (int off = 0; off < 8; ++off) {
    EXPECT_EQ(vga().plane_byte(off & 3, uint16_t(off & ~3)), 0x10 + off) << off;
    EXPECT_EQ(pc::vread(uint16_t(off)), 0x10 + off) << off;
  }
  EXPECT_EQ(vga().plane_byte(0, 1), 0);

  seq(4, 0x06);  // unchained
  seq(2, 0x0A);  // planes 1 and 3
  pc::vwrite(100, 0x77);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(vga().plane_byte(p, 100), (p & 1) ? 0x77 : 0) << p;
  for (int p = 0; p < 4; ++p) {
    gc(4, uint8_t(p));
    EXPECT_EQ(pc::vread(100), (p & 1) ? 0x77 : 0) << p;
  }
}

TEST_F(Vga, BitMaskZeroWritesTheLatches) {
  unchained_480();
  for (int p = 0; p < 4; ++p) vga().set_plane_byte(p, 500, uint8_t(0xA0 + p));
  struct Case {
    uint8_t map_mask, bit_mask;
    uint8_t expect[4];
  };
  const Case cases[] = {
      {0x0F, 0x00, {0xA0, 0xA1, 0xA2, 0xA3}},  // a four-pixel copy
      {0x05, 0x00, {0xA0, 0x00, 0xA2, 0x00}},  // only the enabled planes
      {0x0F, 0xF0, {0x50, 0x51, 0x52, 0x53}},  // high bits from the CPU, low from the latch
  };
  for (const Case& c : cases) {
    for (int p = 0; p < 4; ++p) vga().set_plane_byte(p, 900, 0);
    seq(2, c.map_mask);
    gc(8, c.bit_mask);
    pc::vread(500);
    pc::vwrite(900, 0x55);
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(vga().plane_byte(p, 900), c.expect[p])
          << "map mask " << int(c.map_mask) << " bit mask " << int(c.bit_mask) << " plane " << p;
  }
}

TEST_F(Vga, StartAddressIsTakenAtRetraceStart) {
  unchained_480();
  wait_retrace();
  while (pc::in8(0x3DA) & 0x01) {  // into the visible part
  }
  std::vector<uint16_t> shown;
  m.on_frame = [&](const pc::Picture& p) { shown.push_back(p.start); };
  crtc(0x0D, 0x00);
  crtc(0x0C, 0x4B);
  EXPECT_EQ(vga().crtc_start(), 0x4B00);
  EXPECT_EQ(vga().latched_start(), 0);
  wait_retrace();
  EXPECT_EQ(vga().latched_start(), 0x4B00);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], 0x4B00);
}

TEST(VgaStatus, BitsOverOneFrameFollowTheRegisters) {
  struct Case {
    bool unchained;
    uint32_t display, retrace_start, retrace_lines, total;
  };
  const Case cases[] = {{false, 400, 412, 2, 449}, {true, 480, 490, 2, 527}};
  for (const Case& c : cases) {
    pc::Vga v;
    v.load_mode(0x13);
    if (c.unchained) {
      v.out(0x3C2, 0xE3, 0);
      for (auto [i, x] : {std::pair{0x11, 0x0E},
                          {0x06, 0x0D},
                          {0x07, 0x3E},
                          {0x10, 0xEA},
                          {0x11, 0xAC},
                          {0x12, 0xDF}}) {
        v.out(0x3D4, uint8_t(i), 0);
        v.out(0x3D5, uint8_t(x), 0);
      }
    }
    const pc::VgaTiming& t = v.timing();
    ASSERT_EQ(t.total_lines, c.total);
    uint32_t retrace = 0, blank = 0, first_retrace = 0;
    for (uint32_t line = 0; line < t.total_lines; ++line) {
      const uint64_t at = line * t.line_ps + 1000;  // just after the line starts
      const uint8_t s = v.status(at);
      if (s & 0x08) {
        if (!retrace) first_retrace = line;
        ++retrace;
      }
      if (s & 0x01) ++blank;
      // Within a displayed line bit 0 goes up at the end of the active part.
      if (line < c.display) {
        EXPECT_EQ(s & 0x01, 0) << line;
        EXPECT_EQ(v.status(line * t.line_ps + t.hdisplay_ps) & 0x01, 1) << line;
      }
    }
    EXPECT_EQ(first_retrace, c.retrace_start);
    EXPECT_EQ(retrace, c.retrace_lines);
    EXPECT_EQ(blank, c.total - c.display);
    EXPECT_EQ(v.next_retrace_start(1), c.retrace_start * t.line_ps);
  }
}

TEST_F(Vga, RefreshRateAndPictureSizeComeFromTheRegisters) {
  struct Case {
    const char* name;
    void (*setup)();
    double hz;
    int lines, rows;
  };
  const Case cases[] = {
      {"mode 13h", [] { pc::set_mode(0x13); }, 25175000.0 / (800 * 449), 400, 200},
      {"mode 3: a row a scan line", [] { pc::set_mode(0x03); }, 28322000.0 / (900 * 449), 400, 400},
      {"unchained 480 lines", unchained_480, 25175000.0 / (800 * 527), 480, 240},
      {"four scan lines a row",
       [] {
         unchained_480();
         crtc(0x09, 0x43);
       },
       25175000.0 / (800 * 527), 480, 120},
  };
  for (const Case& c : cases) {
    c.setup();
    pc::Picture last;
    m.on_frame = [&](const pc::Picture& p) { last = p; };
    wait_retrace();
    const uint64_t t0 = m.now_ns();
    for (int i = 0; i < 20; ++i) wait_retrace();
    const double hz = 20e9 / double(m.now_ns() - t0);
    EXPECT_NEAR(hz, c.hz, 0.005) << c.name;
    EXPECT_EQ(last.lines, c.lines) << c.name;
    EXPECT_EQ(last.rows, c.rows) << c.name;
  }
}

TEST_F(Vga, ScanOutAddressingModes) {
  // Which plane byte becomes pixel x of row 0.
  struct Case {
    const char* name;
    uint8_t crtc14, crtc17;
    int plane;
    uint16_t addr;
    int x;
  };
  const Case cases[] = {
      {"doubleword", 0x40, 0xA3, 1, 4, 5},  // counter 1 reads plane address 4
      {"word", 0x00, 0xA3, 2, 2, 6},        // counter 1 reads plane address 2
      {"byte", 0x00, 0xE3, 3, 1, 7},        // counter 1 reads plane address 1
  };
  for (const Case& c : cases) {
    unchained_480();
    crtc(0x14, c.crtc14);
    crtc(0x17, c.crtc17);
    vga().set_plane_byte(c.plane, c.addr, 0x2A);
    vga().latch_start();
    const pc::Picture p = vga().compose();
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(p.pixels[size_t(x)], x == c.x ? 0x2A : 0) << c.name << " x " << x;
  }
}

TEST_F(Vga, OffsetRegisterSetsTheRowPitch) {
  unchained_480();
  crtc(0x13, 44);  // logical lines of 352 pixels: 88 bytes a row
  vga().set_plane_byte(1, 88 * 3 + 2, 0x61);
  vga().latch_start();
  const pc::Picture p = vga().compose();
  EXPECT_EQ(p.pixels[size_t(3 * p.width + 9)], 0x61);
  EXPECT_EQ(p.width, 320);  // the shown width stays the display end's
}

TEST_F(Vga, DacAutoIncrementAndSixBitComponents) {
  pc::set_mode(0x13);
  pc::out8(0x3C8, 254);
  for (int i = 0; i < 9; ++i) pc::out8(0x3C9, uint8_t(0x40 + i));  // bit 6 is dropped
  EXPECT_EQ(vga().dac(254, 0), 0);
  EXPECT_EQ(vga().dac(254, 2), 2);
  EXPECT_EQ(vga().dac(255, 1), 4);
  EXPECT_EQ(vga().dac(0, 2), 8);  // the index wraps to 0
  pc::out8(0x3C7, 255);
  EXPECT_EQ(pc::in8(0x3C9), 3);
  EXPECT_EQ(pc::in8(0x3C9), 4);
  EXPECT_EQ(pc::in8(0x3C9), 5);
  EXPECT_EQ(pc::in8(0x3C9), 6);  // entry 0
  vga().set_dac(7, 63, 32, 1);
  vga().latch_start();
  const pc::Picture p = vga().compose();
  EXPECT_EQ(p.rgb8[21], 255);
  EXPECT_EQ(p.rgb8[22], 130);
  EXPECT_EQ(p.rgb8[23], 4);
}

// The standard VGA BIOS table, as the mode 13h set loads it: 16 CGA colours, 16 greys, nine
// rings of 24 hues, 8 black.
TEST_F(Vga, Mode13hDefaultPaletteIsTheStandardBiosTable) {
  std::vector<std::array<uint8_t, 3>> want = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int g : {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32,
                0x38, 0x3F})
    want.push_back({uint8_t(g), uint8_t(g), uint8_t(g)});
  // Each ring: five levels, and the 24 hues as the level of red, green and blue.
  const uint8_t levels[9][5] = {{0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F},
                                {0x2D, 0x31, 0x36, 0x3A, 0x3F}, {0x00, 0x07, 0x0E, 0x15, 0x1C},
                                {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
                                {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10},
                                {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};
  const char* hues[24] = {"004", "104", "204", "304", "404", "403", "402", "401",
                          "400", "410", "420", "430", "440", "340", "240", "140",
                          "040", "041", "042", "043", "044", "034", "024", "014"};
  for (const auto& l : levels)
    for (const char* h : hues) want.push_back({l[h[0] - '0'], l[h[1] - '0'], l[h[2] - '0']});
  ASSERT_EQ(want.size(), 248u);
  // Known entries of the table.
  EXPECT_EQ(want[56], (std::array<uint8_t, 3>{0x1F, 0x1F, 0x3F}));
  EXPECT_EQ(want[128], (std::array<uint8_t, 3>{0x0E, 0x0E, 0x1C}));
  EXPECT_EQ(want[247], (std::array<uint8_t, 3>{0x0B, 0x0C, 0x10}));
  want.resize(256, {0, 0, 0});

  pc::out8(0x3C8, 7);  // a palette written before the mode set is replaced
  pc::out8(0x3C9, 1);
  pc::set_mode(0x13);
  pc::out8(0x3C7, 0);
  for (int i = 0; i < 256; ++i) {
    std::array<uint8_t, 3> got;
    for (uint8_t& c : got) c = pc::in8(0x3C9);
    EXPECT_EQ(got, want[size_t(i)]) << "entry " << i;
  }
}

}  // namespace
