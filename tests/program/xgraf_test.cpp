// The unchained VGA library: mode set-up, pixels, display start, palettes, page transition.
#include "video/xgraf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "support/fixture.h"
#include "support/portlog.h"

namespace {

using vqtest::PortWrite;

// Runs the unchained 320-pixel library on the emulated VGA and checks both the port writes it
// makes and the planes, registers and DAC entries they leave. A pixel lies in plane x & 3 at
// offset 80 * y + (x >> 2), so pages of 240 lines are 19200 bytes apart. Tests of pixels, display
// start and page copying call modex() first. bestfit() needs no machine: it searches the shared
// table vq::rgb, which setpalette() also fills.
class Xgraf : public vqtest::ProgramTest {
 protected:
  pc::Vga& vga() { return m.vga(); }
  uint8_t px(int x, int y) { return vga().plane_byte(x & 3, uint16_t(80 * y + (x >> 2))); }
};

TEST_F(Xgraf, ModexWritesTheRegistersInOrder) {
  pc::set_mode(0x13);
  vqtest::PortLog log(m);
  vq::modex(1);
  // The whole DAC goes black before any timing register changes, so the switch itself is not seen.
  std::vector<PortWrite> want{{0x3C8, 0}};
  want.insert(want.end(), 768, PortWrite{0x3C9, 0});
  // The order matters. The misc output register changes the clock, so it is written while the
  // sequencer is held in reset (index 0 = 01h, then 03h). CRTC register 11h first gets 0Eh, whose
  // clear bit 7 unlocks registers 0 to 7; without that the writes to 06h and 07h would not fully
  // take. ACh later locks them again.
  const std::vector<PortWrite> regs{
      {0x3C4, 4},    {0x3C5, 0x06}, {0x3C4, 0},    {0x3C5, 0x01}, {0x3C2, 0xE3}, {0x3C4, 0},
      {0x3C5, 0x03}, {0x3D4, 0x11}, {0x3D5, 0x0E}, {0x3D4, 0x06}, {0x3D5, 0x0D}, {0x3D4, 0x07},
      {0x3D5, 0x3E}, {0x3D4, 0x09}, {0x3D5, 0x41}, {0x3D4, 0x10}, {0x3D5, 0xEA}, {0x3D4, 0x11},
      {0x3D5, 0xAC}, {0x3D4, 0x12}, {0x3D5, 0xDF}, {0x3D4, 0x14}, {0x3D5, 0x00}, {0x3D4, 0x15},
      {0x3D5, 0xE7}, {0x3D4, 0x16}, {0x3D5, 0x06}, {0x3D4, 0x17}, {0x3D5, 0xE3}, {0x3C4, 2},
      {0x3C5, 0x0F}};
  want.insert(want.end(), regs.begin(), regs.end());
  EXPECT_EQ(log.writes, want);
}

TEST_F(Xgraf, ModexOverBiosModeEqualsModexWithItsOwnModeSet) {
  auto state = [this] {
    std::vector<uint8_t> s;
    for (int i = 0; i < 5; ++i) s.push_back(vga().seq(i));
    for (int i = 0; i < 25; ++i) s.push_back(vga().crtc(i));
    for (int i = 0; i < 9; ++i) s.push_back(vga().gc(i));
    s.push_back(vga().misc());
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) s.push_back(vga().dac(i, c));
    for (int p = 0; p < 4; ++p)
      for (uint32_t a = 0; a < 65536; a += 97) s.push_back(vga().plane_byte(p, uint16_t(a)));
    return s;
  };
  // Dirties the same offsets that state() samples, so old pixels left behind by only one of the
  // two paths show up as a difference.
  auto dirty = [this] {
    for (int p = 0; p < 4; ++p)
      for (uint32_t a = 0; a < 65536; a += 97) vga().set_plane_byte(p, uint16_t(a), 0x5A);
  };
  pc::set_mode(0x13);
  dirty();
  vq::modex(1);
  const auto after_bios = state();
  // Text mode here means that modex(0) has to set the graphics mode itself, where modex(1) builds
  // on the one already set.
  pc::set_mode(0x03);
  dirty();
  vq::modex(0);
  EXPECT_EQ(state(), after_bios);
  EXPECT_FALSE(vga().chain4());
  for (int i = 0; i < 256; ++i) EXPECT_EQ(vga().dac(i, 0) | vga().dac(i, 1) | vga().dac(i, 2), 0);
}

TEST_F(Xgraf, PutpixelAndGetpixelClipXOnly) {
  vq::modex(0);
  struct Case {
    int x, y;
    int plane;  // -1: nothing written
    uint16_t offset;
  };
  const Case cases[] = {
      {-1, 0, -1, 0},     {320, 0, -1, 0},    {0, 0, 0, 0},    {319, 0, 3, 79},
      {0, 240, 0, 19200}, {6, 818, 2, 65441}, {0, 820, 0, 64},  // 16-bit wrap
  };
  for (const Case& c : cases) {
    vga().clear_memory();
    vq::putpixel(c.x, c.y, 0x99);
    int written = 0;
    for (int p = 0; p < 4; ++p)
      for (uint32_t a = 0; a < 65536; ++a)
        if (vga().plane_byte(p, uint16_t(a))) {
          ++written;
          EXPECT_EQ(p, c.plane) << c.x << "," << c.y;
          EXPECT_EQ(a, c.offset) << c.x << "," << c.y;
        }
    EXPECT_EQ(written, c.plane < 0 ? 0 : 1) << c.x << "," << c.y;
    EXPECT_EQ(vq::getpixel(c.x, c.y), c.plane < 0 ? 0 : 0x99) << c.x << "," << c.y;
  }
  vga().set_plane_byte(0, 0, 0x33);
  EXPECT_EQ(vq::getpixel(-1, 0), 0);
  EXPECT_EQ(vq::getpixel(320, 0), 0);
}

TEST_F(Xgraf, YoffsetProgramsTheStartOnceInTheVisiblePart) {
  vq::modex(0);
  vqtest::PortLog log(m);
  std::vector<bool> visible, enabled;
  auto hook = m.on_port_write;
  m.on_port_write = [&](uint16_t p, uint8_t v) {
    hook(p, v);
    if (p == 0x3D5) {
      visible.push_back(!(vga().status(m.now_ns() * 1000) & 0x01));
      enabled.push_back(m.interrupts_enabled());
    }
  };
  vq::frame();  // in the vertical blank: yoffset must wait for the display
  vq::yoffset(240);
  vq::yoffset(240);
  // 240 lines * 80 bytes = 19200 = 4B00h. The log holds a single pair, so the second call with the
  // same line writes nothing.
  EXPECT_EQ(log.regs(0x3D4), (std::vector<std::pair<int, int>>{{0x0D, 0x00}, {0x0C, 0x4B}}));
  EXPECT_EQ(visible, (std::vector<bool>{true, true}));
  EXPECT_EQ(enabled, (std::vector<bool>{false, false}));
  EXPECT_TRUE(m.interrupts_enabled());
  vq::yoffset(1);
  EXPECT_EQ(vga().crtc_start(), 80);
  vq::frame();
  // The chip takes a new start address only at the retrace, hence the frame() between setting it
  // and seeing it latched.
  EXPECT_EQ(vga().latched_start(), 80);
}

TEST_F(Xgraf, UpdatepaletteSpreadsTheDacOver48Retraces) {
  vq::modex(0);
  uint8_t pal[768];
  // The mask keeps values within the DAC's 6 bits, and the step of 7 makes neighbouring bytes
  // differ, so a shifted copy is noticed.
  for (int i = 0; i < 768; ++i) pal[i] = uint8_t((i * 7) & 63);
  const uint64_t frames = m.frames_composed();
  vq::updatepalette(pal);
  EXPECT_EQ(m.frames_composed() - frames, 48u);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(vga().dac(i, c), pal[i * 3 + c]);
  vq::setrgb(9, 1, 2, 3);
  EXPECT_EQ(vga().dac(9, 0), 1);
  EXPECT_EQ(vga().dac(9, 2), 3);
}

class Palette : public vqtest::ProgramTest {
 protected:
  static pc::MachineConfig in_tmp(const vqtest::TempDir& d) {
    pc::MachineConfig c = vqtest::virtual_config();
    c.data_dir = d.path();
    return c;
  }
  Palette() : vqtest::ProgramTest(in_tmp(dir)) {}
  // Static because the base class is constructed first and its configuration already needs the
  // path; an ordinary member would not exist yet.
  static inline vqtest::TempDir dir;
};

TEST_F(Palette, SetpaletteReadsTheFirst768Bytes) {
  // 32 bytes more than a palette holds; they must not reach the table or the DAC.
  std::vector<uint8_t> bytes(800);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i % 64);
  std::FILE* f = std::fopen(dir.file("VELQUARY.099").c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  vq::modex(0);
  vq::setpalette("VELQUARY.099");
  for (int i = 0; i < 768; ++i) {
    ASSERT_EQ(vq::rgb[i], bytes[size_t(i)]) << i;
    ASSERT_EQ(m.vga().dac(i / 3, i % 3), bytes[size_t(i)]) << i;
  }
}

TEST(Bestfit, NearestEntryLowestIndexOnTies) {
  struct Case {
    int r, g, b;
    uint8_t expect;
  };
  std::fill(std::begin(vq::rgb), std::end(vq::rgb), 0);
  auto set = [](int i, int r, int g, int b) {
    vq::rgb[i * 3] = uint8_t(r);
    vq::rgb[i * 3 + 1] = uint8_t(g);
    vq::rgb[i * 3 + 2] = uint8_t(b);
  };
  for (int i = 0; i < 256; ++i) set(i, 63, 63, 63);
  set(10, 20, 30, 40);
  set(11, 20, 30, 40);
  set(20, 10, 0, 0);
  set(21, 12, 0, 0);
  // Wanted colours carry 8 fraction bits, table entries none. 11 * 256 is 256 away from both 10
  // and 12; one less than 12 * 256 is 1 away from 12 and 511 from 10.
  const Case cases[] = {
      {20 * 256, 30 * 256, 40 * 256, 10},  // exact: the first such entry
      {11 * 256, 0, 0, 20},                // equally near 20 and 21: the lower
      {12 * 256 - 1, 0, 0, 21},
      {63 * 256, 63 * 256, 63 * 256, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(vq::bestfit(c.r, c.g, c.b), c.expect) << c.r;
  // Far from every entry: entry 5's three squares pass 2^31 and must not wrap into a match.
  for (int i = 0; i < 256; ++i) set(i, 63, 63, 63);
  set(5, 0, 0, 0);
  // Entry 5 sums to 3 * 32768 * 32768 = 3221225472, which as a signed 32-bit number would be
  // negative and beat everything. It is still the nearest entry, so the 0 expected here means that
  // nothing counted as a match.
  EXPECT_EQ(vq::bestfit(-32768, -32768, -32768), 0);
}

TEST_F(Xgraf, SwitchpageCopiesTheTopOfPage0OntoPage1In23Steps) {
  struct Case {
    uint8_t method;
    int frames;  // -1: paced by the clock, not counted
  };
  for (const Case& c : {Case{0, 46}, Case{1, -1}}) {
    vq::modex(0);
    vq::yoffset(0);
    for (int p = 0; p < 4; ++p)
      for (uint16_t a = 0; a < 19200; ++a) {
        vga().set_plane_byte(p, a, uint8_t(a * 3 + p));
        vga().set_plane_byte(p, uint16_t(19200 + a), 0xEE);
      }
    vqtest::PortLog log(m);
    const uint64_t frames = m.frames_composed();
    // The pages are given as segments: A4B0h - A000h = 4B0h paragraphs of 16 bytes, which is
    // 19200. Method 0 takes two retraces for each of the 23 steps, hence 46.
    vq::switchpage(0xA000, 0xA4B0, c.method);
    if (c.frames >= 0) {
      EXPECT_EQ(int(m.frames_composed() - frames), c.frames);
    }
    for (int p = 0; p < 4; ++p)
      for (uint16_t a = 0; a < 19200; ++a) {
        // 9600 bytes are the upper 120 lines; below them the old EEh must survive.
        const uint8_t want = a < 9600 ? uint8_t(a * 3 + p) : 0xEE;
        ASSERT_EQ(vga().plane_byte(p, uint16_t(19200 + a)), want)
            << "method " << int(c.method) << " plane " << p << " " << a;
      }
    EXPECT_EQ(vga().crtc_start(), 19200);
    EXPECT_EQ(vga().gc(8), 0xFF);
    EXPECT_EQ(vga().seq(2), 0x0F);
    ASSERT_GE(log.writes.size(), 4u);
    // With a bit mask of 0 the VGA writes its latches instead of the CPU's data, so one byte move
    // copies all four planes. The mask must return to FFh at the end, or later pixel writes would
    // store latch contents. The map mask is written without selecting its index, which modex()
    // left at 2.
    EXPECT_EQ(log.writes[0], (PortWrite{0x3CE, 8}));
    EXPECT_EQ(log.writes[1], (PortWrite{0x3CF, 0}));
    EXPECT_EQ(log.writes[2], (PortWrite{0x3C5, 0x0F}));
    EXPECT_EQ(log.writes.back(), (PortWrite{0x3CF, 0xFF}));
  }
}

}  // namespace
