// The BIOS's text output: characters into the text buffer at B8000h as teletype output puts
// them (carriage return, line feed, backspace, the bell, wrapping and scrolling), the cursor
// kept in the data area and in the CRT controller.
#include "pc/bios.h"
#include "pc/board.h"

namespace pc {

namespace {

constexpr uint32_t kText = 0xB8000;
constexpr int kCols = 80, kRows = 25;

// Page 0's cursor, as the BIOS keeps it: column at 40:50, row at 40:51.
void place_cursor(Board& m, int row, int col) {
  m.ram(kBda + 0x50) = uint8_t(col);
  m.ram(kBda + 0x51) = uint8_t(row);
  const uint16_t cell = uint16_t(row * kCols + col);
  m.vga().set_crtc(0x0E, uint8_t(cell >> 8));
  m.vga().set_crtc(0x0F, uint8_t(cell & 0xFF));
}

// Up one row; the new bottom row blank in the attribute of the cell the cursor is on.
void scroll_up(Board& m, int col) {
  const uint8_t attr = m.ram(kText + uint32_t((kRows - 1) * kCols + col) * 2 + 1);
  for (uint32_t a = kText; a < kText + (kRows - 1) * kCols * 2; ++a)
    m.ram(a) = m.ram(a + kCols * 2);
  for (int c = 0; c < kCols; ++c) {
    m.ram(kText + uint32_t((kRows - 1) * kCols + c) * 2) = ' ';
    m.ram(kText + uint32_t((kRows - 1) * kCols + c) * 2 + 1) = attr;
  }
}

}  // namespace

void bios_text_reset(Board& m) {
  for (uint32_t a = kText; a < kText + kCols * kRows * 2; a += 2) {
    m.ram(a) = ' ';
    m.ram(a + 1) = 0x07;
  }
  m.ram(kBda + 0x4A) = kCols;
  m.ram(kBda + 0x4B) = 0;
  m.ram(kBda + 0x62) = 0;  // the page shown
  m.ram(kBda + 0x84) = kRows - 1;
  place_cursor(m, 0, 0);
}

void bios_set_cursor(Board& m, uint8_t row, uint8_t col) {
  if (row < kRows && col < kCols) place_cursor(m, row, col);
}

void bios_teletype(Board& m, uint8_t ch) {
  int col = m.ram(kBda + 0x50), row = m.ram(kBda + 0x51);
  switch (ch) {
    case 0x07:  // the bell: a beep, nothing on the screen
      return;
    case 0x08:
      if (col > 0) --col;
      break;
    case 0x0D:
      col = 0;
      break;
    case 0x0A:
      ++row;
      break;
    default:  // the character, in the attribute the cell has
      m.ram(kText + uint32_t(row * kCols + col) * 2) = ch;
      if (++col >= kCols) {
        col = 0;
        ++row;
      }
      break;
  }
  if (row >= kRows) {
    scroll_up(m, col);
    row = kRows - 1;
  }
  place_cursor(m, row, col);
}

}  // namespace pc
