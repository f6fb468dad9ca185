// vgaplay: a register-level script on a fresh PC, and the picture the VGA shows for it.
#include <gtest/gtest.h>

#include <fstream>

#include "host/png.h"
#include "support/fixture.h"

namespace {

TEST(Vgaplay, UnchainedModeShowsEachPlaneInItsColumns) {
  vqtest::TempDir tmp;
  {
    // The enclosing block closes the stream, so the script is flushed to disk before vgaplay opens
    // it.
    std::ofstream s(tmp.file("planes.vga"));
    // Each out16 carries the register index in its low byte and the value in its high byte. 0x0E11
    // clears the lock bit in CRTC register 0x11, without which the writes to registers 6 and 7
    // would be ignored.
    s << "bios 0x13\n"
         "out16 0x3C4 0x0604     # chain-4 off\n"
         "out8 0x3C2 0xE3\n"
         "out16 0x3D4 0x0E11     # unprotect\n"
         "out16 0x3D4 0x0D06\nout16 0x3D4 0x3E07\nout16 0x3D4 0x4109\nout16 0x3D4 0xEA10\n"
         "out16 0x3D4 0xAC11\nout16 0x3D4 0xDF12\nout16 0x3D4 0x0014\nout16 0x3D4 0xE317\n"
         "out8 0x3C8 1           # colours 1 to 4: red, green, blue, white\n";
    // The DAC index steps on after every three components, so setting it to 1 once serves all four
    // colours.
    for (int v : {63, 0, 0, 0, 63, 0, 0, 0, 63, 63, 63, 63}) s << "out8 0x3C9 " << v << "\n";
    // Plane p gets colour p + 1 in rows 60p to 60p + 59.
    for (int p = 0; p < 4; ++p)
      s << "out16 0x3C4 0x" << std::hex << ((0x0100 << p) | 0x02) << std::dec << "\n"
        << "fill8 0xA000:" << 80 * 60 * p << " 4800 " << p + 1 << "\n";
    s << "in8 0x3DA\n";
  }
  const auto r = vqtest::run_cli({tmp.file("planes.vga"), tmp.file("out.png")}, "vgaplay");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("0x3DA = 0x"), std::string::npos);
  host::Image img;
  ASSERT_TRUE(host::read_png(tmp.file("out.png"), img));
  ASSERT_EQ(img.width, 320);
  ASSERT_EQ(img.height, 480);  // one row per scan line, each pixel row twice
  const uint8_t colour[5][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 320; ++x) {
      // For y = 130, row is 65 and its band is 1: columns with x & 3 == 1 show colour 2, green,
      // and the others stay black.
      const int row = y / 2, p = x & 3;
      const int c = row / 60 == p ? p + 1 : 0;
      const uint8_t* px = &img.rgb[(size_t(y) * 320 + x) * 3];
      ASSERT_EQ(px[0], colour[c][0]) << x << "," << y;
      ASSERT_EQ(px[1], colour[c][1]) << x << "," << y;
      ASSERT_EQ(px[2], colour[c][2]) << x << "," << y;
    }
}

TEST(Vgaplay, ABadLineNamesItsLine) {
  vqtest::TempDir tmp;
  // The temporary stream closes at the end of this statement. The second line lacks its value.
  std::ofstream(tmp.file("bad.vga")) << "bios 0x13\nout8 0x3C8\n";
  const auto r = vqtest::run_cli({tmp.file("bad.vga"), tmp.file("out.png")}, "vgaplay");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(":2:"), std::string::npos) << r.err;
}

}  // namespace
