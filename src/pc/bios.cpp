/*
 * Plays the part of the BIOS for the emulated board. install_bios registers the routines and
 * points the vectors at them, after which timer, keyboard and video calls arrive through the
 * board's interrupt mechanism. The routines keep their state in the data area at kBda, not in C++
 * variables, so a program can read or change it there.
 */
#include "pc/bios.h"

#include "pc/board.h"

namespace pc {

namespace {

uint16_t rd16(Board& m, uint32_t a) {
  return uint16_t(m.ram(a) | m.ram(a + 1) << 8);
}
void wr16(Board& m, uint32_t a, uint16_t v) {
  m.ram(a) = uint8_t(v & 0xFF);
  m.ram(a + 1) = uint8_t(v >> 8);
}

void int8(Board& m) {
  uint32_t c = uint32_t(rd16(m, kBda + 0x6C)) | uint32_t(rd16(m, kBda + 0x6E)) << 16;
  // The count runs from 0 to 1800AFh; the next tick makes it 0 and sets the midnight flag at
  // 40:70.
  if (++c >= 0x1800B0) {  // midnight
    c = 0;
    m.ram(kBda + 0x70) = 1;
  }
  wr16(m, kBda + 0x6C, uint16_t(c));
  wr16(m, kBda + 0x6E, uint16_t(c >> 16));
  Regs r;
  m.interrupt(0x1C, r);
  // The end of interrupt follows int 1Ch, so the timer interrupt is still in service while that
  // handler runs.
  m.out8(0x20, 0x20);
}

// Shift-state bits of 40:17 by make code; the E0h prefix marks the grey twins.
void int9(Board& m) {
  static const char kAscii[0x3A] = {0,   27,  '1', '2', '3',  '4', '5', '6',  '7', '8', '9', '0',
                                    '-', '=', 8,   9,   'q',  'w', 'e', 'r',  't', 'y', 'u', 'i',
                                    'o', 'p', '[', ']', 13,   0,   'a', 's',  'd', 'f', 'g', 'h',
                                    'j', 'k', 'l', ';', '\'', '`', 0,   '\\', 'z', 'x', 'c', 'v',
                                    'b', 'n', 'm', ',', '.',  '/', 0,   '*',  0,   ' '};
  const uint8_t b = m.in8(0x60);
  uint8_t& ext = m.ram(kBda + 0x96);
  uint8_t& flags = m.ram(kBda + 0x17);
  if (b == 0xE0) {
    // The prefix arrives as an interrupt of its own, so this bit carries it to the next one. E0 48
    // takes two calls, and the second stores E0h with code 48h.
    ext |= 0x02;
  } else {
    const bool extended = ext & 0x02;
    ext &= ~0x02;
    const uint8_t code = b & 0x7F;
    const bool make = !(b & 0x80);
    auto shift_bit = [&](uint8_t bit) { flags = make ? (flags | bit) : (flags & ~bit); };
    switch (code) {
      case 0x2A:
        if (!extended) shift_bit(0x02);  // E0 2A is the fake shift of the grey keys
        break;
      case 0x36:
        shift_bit(0x01);
        break;
      case 0x1D:
        shift_bit(0x04);
        break;
      case 0x38:
        shift_bit(0x08);
        break;
      case 0x45:
        // Toggles on the press; the release leaves it alone.
        if (make) flags ^= 0x20;
        break;
      default:
        break;
    }
    const bool print_screen = (extended && code == 0x37) || code == 0x54;
    if (make && !(print_screen && m.ram(0x500) == 1)) {
      uint8_t ascii = 0;
      if (!extended && code < sizeof kAscii) ascii = uint8_t(kAscii[code]);
      if (ascii >= 'a' && ascii <= 'z' && (flags & 0x03)) ascii = uint8_t(ascii - 32);
      const bool is_modifier =
          code == 0x2A || code == 0x36 || code == 0x1D || code == 0x38 || code == 0x45;
      if (!is_modifier && !print_screen) {
        const uint16_t head = rd16(m, kBda + 0x1A);
        const uint16_t tail = rd16(m, kBda + 0x1C);
        uint16_t next = uint16_t(tail + 2);
        // The ring holds 16 words from 1Eh to 3Dh, so a tail of 3Ch wraps to 1Eh. Equal head and
        // tail mean empty, so one slot stays free: 15 keys fit and further ones are dropped.
        if (next >= 0x3E) next = 0x1E;
        if (next != head) {
          m.ram(kBda + tail) = extended ? 0xE0 : ascii;
          m.ram(kBda + tail + 1) = code;
          wr16(m, kBda + 0x1C, next);
        }
      }
    }
  }
  m.out8(0x20, 0x20);
}

void int10(Board& m, Regs& r) {
  switch (r.ah()) {
    case 0x00:
      bios_set_mode(m, r.al() & 0x7F);
      break;
    case 0x02:
      bios_set_cursor(m, uint8_t(r.dx >> 8), uint8_t(r.dx & 0xFF));
      break;
    case 0x03:
      // Row in DH, column in DL, the layout function 02h takes.
      r.dx = uint16_t(m.ram(kBda + 0x51) << 8 | m.ram(kBda + 0x50));
      break;
    case 0x0E:
      bios_teletype(m, r.al());
      break;
    case 0x0F:
      r.ax = uint16_t((80 << 8) | m.ram(kBda + 0x49));
      break;
    default:
      break;
  }
}

}  // namespace

void install_bios(Board& m) {
  // Must come first, as the later lines overwrite some of these entries. The IRET address needs a
  // routine too, since a far call to an unregistered address faults.
  for (int n = 0; n < 256; ++n) m.set_vector(uint8_t(n), kBiosIret);
  for (int n = 0x78; n <= 0x7F; ++n) m.set_vector(uint8_t(n), FarAddr{0, 0});
  m.register_at(kBiosIret, [](Regs&) {});
  m.register_at(kBiosInt8, [&m](Regs&) { int8(m); });
  m.register_at(kBiosInt9, [&m](Regs&) { int9(m); });
  m.register_at(kBiosInt10, [&m](Regs& r) { int10(m, r); });
  m.set_vector(0x08, kBiosInt8);
  m.set_vector(0x09, kBiosInt9);
  m.set_vector(0x10, kBiosInt10);
  // An empty keyboard buffer at 40:1E-3D, text mode 3.
  wr16(m, kBda + 0x1A, 0x1E);
  wr16(m, kBda + 0x1C, 0x1E);
  // Start and end of the buffer. int9 has the same values as constants, so both places must change
  // together.
  wr16(m, kBda + 0x80, 0x1E);
  wr16(m, kBda + 0x82, 0x3E);
  m.ram(kBda + 0x49) = 0x03;
  m.ram(kBda + 0x17) = 0x20;  // Num Lock on, as after boot
  bios_text_reset(m);
}

void bios_set_mode(Board& m, uint8_t mode) {
  m.note_activity();
  m.vga().load_mode(mode);
  // The VGA still gets the mode as asked; just the data area and the trace use this value.
  const uint8_t known = mode == 0x13 ? 0x13 : 0x03;  // any other mode is taken as text
  m.ram(kBda + 0x49) = known;
  if (known != 0x13) bios_text_reset(m);
  m.trace().mode_bios(m.stamp(), known);
  // Comes after load_mode, so the next retrace is worked out from the new mode's timing.
  m.video_timing_changed();
}

}  // namespace pc
