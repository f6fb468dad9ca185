// The text screen: what DOS and BIOS output puts into the text buffer at B8000h and where the
// cursor goes, a mode set's clearing, and the picture the text mode shows: the cells drawn
// with the font in the sixteen colours, the cursor, blinking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/pc.h"
#include "pc/textfont.h"
#include "support/fixture.h"

namespace {

using vqtest::MachineTest;

struct TextScreen : MachineTest {
  TextScreen() {
    m.on_text = [](std::string_view) {};
    m.on_error_text = [](std::string_view) {};
  }
  uint8_t& ch(int row, int col) { return m.ram(0xB8000 + uint32_t(row * 80 + col) * 2); }
  uint8_t& attr(int row, int col) { return m.ram(0xB8000 + uint32_t(row * 80 + col) * 2 + 1); }
  std::string row_text(int row) {
    std::string s;
    for (int c = 0; c < 80; ++c) s += char(ch(row, c));
    return s;
  }
  // Where the cursor is, as the data area and the CRT controller have it.
  void expect_cursor(int row, int col, const std::string& what) {
    EXPECT_EQ(m.ram(0x450), col) << what;
    EXPECT_EQ(m.ram(0x451), row) << what;
    EXPECT_EQ(m.vga().crtc(0x0E) << 8 | m.vga().crtc(0x0F), row * 80 + col) << what;
  }
  // What the text mode should show: every cell from the font, fg on bg, and the cursor's
  // lines 13 and 14 (mode 3's shape) over its cell when `cursor` is set.
  std::vector<uint8_t> drawn(bool cursor, bool blinking_shown) {
    std::vector<uint8_t> px(640 * 400);
    const int at = m.vga().crtc(0x0E) << 8 | m.vga().crtc(0x0F);
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 640; ++x) {
        const int row = y / 16, col = x / 8, line = y % 16;
        const uint8_t a = attr(row, col);
        uint8_t fg = a & 15;
        const uint8_t bg = (a >> 4) & 7;
        if ((a & 0x80) && !blinking_shown) fg = bg;
        bool lit = pc::kTextFont[ch(row, col)][line] & (0x80 >> (x % 8));
        if (cursor && row * 80 + col == at && (line == 13 || line == 14)) {
          lit = true;
          fg = a & 15;
        }
        px[size_t(y) * 640 + x] = lit ? fg : bg;
      }
    return px;
  }
};

void print(const std::string& s) {
  pc::print(s);
}

TEST_F(TextScreen, TeletypeOutputWrapsScrollsAndKeepsTheCursor) {
  struct Case {
    const char* what;
    std::string out;
    int row, col;                 // the cursor after it
    std::vector<std::string> at;  // the text of rows 0, 1, ... (the rest of each row blank)
    bool error = false;           // on the error stream, which the console shows as well
  };
  const std::string eighty(80, 'x');
  std::string lines;
  for (int i = 0; i < 26; ++i) lines += "line " + std::to_string(i) + "\n";
  const std::vector<Case> cases = {
      {"plain", "abc", 0, 3, {"abc"}},
      {"a C line end is a carriage return and a line feed", "ab\ncd\n", 2, 0, {"ab", "cd"}},
      {"a carriage return alone overwrites", "abc\rX", 0, 1, {"Xbc"}},
      {"backspace, and none past the first column", "\b\bab\bX", 0, 2, {"aX"}},
      {"the bell moves nothing", "a\ab", 0, 2, {"ab"}},
      {"80 columns fill a row; the next character wraps", eighty + "y", 1, 1, {eighty, "y"}},
      {"the 80th column leaves the cursor on the next row", eighty, 1, 0, {eighty}},
      {"the error stream", "ab\ncd", 1, 2, {"ab", "cd"}, true},
      {"the 26th line scrolls the first away", lines, 24, 0, {"line 2", "line 3"}},
  };
  for (const Case& c : cases) {
    pc::set_mode(0x03);
    if (c.error)
      pc::print_error(c.out);
    else
      print(c.out);
    expect_cursor(c.row, c.col, c.what);
    for (size_t r = 0; r < c.at.size(); ++r)
      EXPECT_EQ(row_text(int(r)), c.at[r] + std::string(80 - c.at[r].size(), ' ')) << c.what;
  }
  EXPECT_EQ(row_text(23), "line 25" + std::string(73, ' '));
  EXPECT_EQ(row_text(24), std::string(80, ' ')) << "the scrolled-in row is blank";
  EXPECT_EQ(attr(24, 0), 0x07);
}

TEST_F(TextScreen, TheCursorByInt10hAndModeThreeClearing) {
  pc::Regs r;
  r.ax = 0x0200;
  r.dx = 0x0C28;  // row 12, column 40
  m.interrupt(0x10, r);
  print("hi");
  expect_cursor(12, 42, "after 02h and two characters");
  r.ax = 0x0300;
  m.interrupt(0x10, r);
  EXPECT_EQ(r.dx, 0x0C2A);
  for (int i = 0; i < 4000; ++i) m.ram(0xB8000 + uint32_t(i)) = uint8_t(i * 7 + 1);
  pc::set_mode(0x13);
  pc::set_mode(0x03);
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) {
      ASSERT_EQ(ch(row, col), ' ') << row << "," << col;
      ASSERT_EQ(attr(row, col), 0x07) << row << "," << col;
    }
  expect_cursor(0, 0, "after mode 3");
}

TEST_F(TextScreen, ShowsTheCellsDrawnFromTheFontInTheSixteenColours) {
  // Every character, every colour pair, blinking and not.
  for (int i = 0; i < 2000; ++i) {
    ch(i / 80, i % 80) = uint8_t(i * 13);
    attr(i / 80, i % 80) = uint8_t(i * 29 + i / 256);
  }
  pc::Regs r;
  r.ax = 0x0200;
  r.dx = 0x1703;  // the cursor on row 23, column 3
  m.interrupt(0x10, r);
  struct Case {
    int retraces;  // since the mode set: the blink phases
    bool cursor, blinking_shown;
  };
  const Case cases[] = {{0, true, true}, {8, false, true}, {16, true, false}, {24, false, false}};
  int done = 0;
  for (const Case& c : cases) {
    for (; done < c.retraces; ++done) m.vga().latch_start();
    const pc::Picture p = m.vga().compose();
    ASSERT_TRUE(p.text);
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.rows, 400);
    EXPECT_EQ(p.lines, 400);
    EXPECT_TRUE(p.pixels == drawn(c.cursor, c.blinking_shown)) << "after " << c.retraces;
  }
  const pc::Picture p = m.vga().compose();
  const uint8_t colours[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                  {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                  {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                  {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
  for (int c = 0; c < 16; ++c)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p.rgb8[size_t(c * 3 + k)], colours[c][k]) << c;
  for (size_t i = 48; i < 768; ++i) ASSERT_EQ(p.rgb8[i], 0) << i;
}

}  // namespace
