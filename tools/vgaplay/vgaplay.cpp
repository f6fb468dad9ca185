// Replays a register-level script on a freshly powered-on PC and writes the picture the
// next vertical retrace shows: one PNG row per scan line, one PNG pixel per emulated pixel.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "host/png.h"
#include "pc/machine.h"

namespace {

// Base 0 lets the script write 0x3DA or 986, but a leading zero means octal, so 010 is 8. The
// whole word must parse, and an empty one fails, which is how missing operands are caught.
bool number(const std::string& s, long max, long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtol(s.c_str(), &end, 0);
  return end && *end == 0 && out >= 0 && out <= max;
}

// Both halves follow the rules of number, so hex needs its prefix on each side, as in 0xA000:0x10.
// seg and off change only on success.
bool far(const std::string& s, uint16_t& seg, uint16_t& off) {
  const size_t c = s.find(':');
  long a, b;
  if (c == std::string::npos || !number(s.substr(0, c), 0xFFFF, a) ||
      !number(s.substr(c + 1), 0xFFFF, b))
    return false;
  seg = uint16_t(a);
  off = uint16_t(b);
  return true;
}

// Bit 3 of port 0x3DA is set during vertical retrace. The first loop lets a retrace already under
// way finish, so the second stops at the start of a fresh one.
void wait_retrace(pc::Machine& m) {
  while (m.in8(0x3DA) & 0x08) {
  }
  while (!(m.in8(0x3DA) & 0x08)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vgaplay SCRIPT OUT.png\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "vgaplay: cannot read %s\n", argv[1]);
    return 2;
  }
  pc::MachineConfig cfg;
  pc::Machine m(cfg);
  // The pc:: calls below name no machine, so m is attached before the first of them.
  pc::attach(&m);
  std::optional<pc::Picture> shown;
  m.on_frame = [&](const pc::Picture& p) { shown = p; };

  std::string line;
  int lineno = 0;
  while (std::getline(in, line)) {
    ++lineno;
    // Blank and comment-only lines are skipped below but still counted, which keeps the line
    // number in error messages right.
    if (const size_t h = line.find('#'); h != std::string::npos) line.resize(h);
    std::istringstream ws(line);
    std::string cmd, a, b, c;
    if (!(ws >> cmd)) continue;
    ws >> a >> b >> c;
    long v = 0, w = 0, port = 0;
    uint16_t seg = 0, off = 0;
    bool ok = true;
    if (cmd == "bios") {
      ok = number(a, 0xFF, v);
      if (ok) pc::set_mode(uint8_t(v));
    } else if (cmd == "out8" || cmd == "out16") {
      ok = number(a, 0xFFFF, port) && number(b, cmd == "out8" ? 0xFF : 0xFFFF, v);
      if (ok) {
        if (cmd == "out8")
          m.out8(uint16_t(port), uint8_t(v));
        else
          pc::out16(uint16_t(port), uint16_t(v));
      }
    } else if (cmd == "in8") {
      ok = number(a, 0xFFFF, port);
      if (ok) std::printf("%s = 0x%02X\n", a.c_str(), m.in8(uint16_t(port)));
    } else if (cmd == "w8" || cmd == "w16") {
      ok = far(a, seg, off) && number(b, cmd == "w8" ? 0xFF : 0xFFFF, v);
      if (ok) {
        if (cmd == "w8")
          pc::pokeb(seg, off, uint8_t(v));
        else
          pc::poke(seg, off, uint16_t(v));
      }
    } else if (cmd == "fill8") {
      ok = far(a, seg, off) && number(b, 0x100000, w) && number(c, 0xFF, v);
      // The offset wraps within the segment: after 0xFFFF comes 0.
      for (long i = 0; ok && i < w; ++i) pc::pokeb(seg, uint16_t(off + i), uint8_t(v));
    } else if (cmd == "r8") {
      ok = far(a, seg, off);
      // The value is dropped; on a VGA the read itself matters, since it loads the latches that a
      // later write can use.
      if (ok) pc::peekb(seg, off);
    } else if (cmd == "mov8") {
      long dst;
      ok = far(a, seg, off) && number(b, 0xFFFF, dst) && number(c, 0x100000, w);
      // Copies upward one byte at a time within one segment, so a destination one above the source
      // repeats the first byte throughout.
      for (long i = 0; ok && i < w; ++i)
        pc::pokeb(seg, uint16_t(dst + i), pc::peekb(seg, uint16_t(off + i)));
    } else if (cmd == "retrace") {
      wait_retrace(m);
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "vgaplay: %s:%d: cannot read '%s'\n", argv[1], lineno, line.c_str());
      return 2;
    }
  }
  // Forget frames delivered while the script ran, so that only one arriving during the final wait
  // can be written.
  shown.reset();
  wait_retrace(m);
  if (!shown || !host::write_png(argv[2], host::as_scanlines(*shown))) {
    std::fprintf(stderr, "vgaplay: cannot write %s\n", argv[2]);
    return 2;
  }
  return 0;
}
