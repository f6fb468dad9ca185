/*
 * Turns raw register values into a frame's line counts and picosecond lengths, then answers
 * questions about the beam by reducing machine time modulo the frame length. No state is kept:
 * callers pass the timing and the frames' origin each time, and the status functions need a time
 * no earlier than that origin, as the subtraction is unsigned.
 */
#include "pc/vga_timing.h"

namespace pc {

VgaTiming VgaTiming::from_registers(uint8_t misc, uint8_t seq1,
                                    const std::array<uint8_t, 25>& crtc) {
  const uint64_t dot_hz = ((misc >> 2) & 3) == 1 ? 28322000ull : 25175000ull;
  uint64_t dpc = (seq1 & 0x01) ? 8 : 9;
  if (seq1 & 0x08) dpc *= 2;
  const uint8_t ovf = crtc[7];
  VgaTiming t;
  t.line_ps = (uint64_t(crtc[0]) + 5) * dpc * 1000000000000ull / dot_hz;
  t.hdisplay_ps = (uint64_t(crtc[1]) + 1) * dpc * 1000000000000ull / dot_hz;
  // Overflow bits 0 and 5 become bits 8 and 9: BFh with overflow 1Fh gives 447 + 2 = 449 lines.
  t.total_lines = (crtc[6] | ((ovf & 0x01) << 8) | ((ovf & 0x20) << 4)) + 2;
  t.display_lines = (crtc[0x12] | ((ovf & 0x02) << 7) | ((ovf & 0x40) << 3)) + 1;
  t.retrace_start = crtc[0x10] | ((ovf & 0x04) << 6) | ((ovf & 0x80) << 2);
  // Only the end's low four bits are held, so the length is a difference modulo 16: start nibble
  // Eh, end nibble 1 gives 3 lines; equal nibbles mean 16.
  t.retrace_lines = ((crtc[0x11] & 0x0F) - (t.retrace_start & 0x0F)) & 0x0F;
  if (t.retrace_lines == 0) t.retrace_lines = 16;
  if (t.display_lines > t.total_lines) t.display_lines = t.total_lines;
  if (t.retrace_start >= t.total_lines) t.retrace_start = t.total_lines - 1;
  return t;
}

uint8_t vga_status(const VgaTiming& timing, uint64_t origin, uint64_t t_ps) {
  const uint64_t frame = timing.frame_ps();
  if (frame == 0) return 0;
  const uint64_t pos = (t_ps - origin) % frame;
  const uint32_t line = uint32_t(pos / timing.line_ps);
  const uint64_t hpos = pos % timing.line_ps;
  uint8_t s = 0;
  const uint32_t rs = timing.retrace_start, re = rs + timing.retrace_lines;
  if ((line >= rs && line < re) || (re > timing.total_lines && line < re - timing.total_lines))
    s |= 0x08;
  if (line >= timing.display_lines || hpos >= timing.hdisplay_ps) s |= 0x01;
  return s;
}

uint64_t vga_next_status_change(const VgaTiming& timing, uint64_t origin, uint64_t t_ps) noexcept {
  const uint64_t frame = timing.frame_ps();
  if (frame == 0) return t_ps + 1000000;
  const uint64_t rel = t_ps - origin;
  const uint64_t base = rel - rel % frame;
  const uint64_t pos = rel % frame;
  const uint32_t line = uint32_t(pos / timing.line_ps);
  const uint64_t hpos = pos % timing.line_ps;
  // The end of a horizontal blank inside the display area is the only sub-line edge worth
  // stopping at: a wait for "display active" ends there.
  if (line + 1 < timing.display_lines && hpos >= timing.hdisplay_ps)
    return origin + base + uint64_t(line + 1) * timing.line_ps;
  uint32_t edges[4] = {timing.display_lines, timing.retrace_start,
                       (timing.retrace_start + timing.retrace_lines) % timing.total_lines,
                       timing.total_lines};
  // The frame's end is the fallback when no nearer edge lies ahead.
  uint32_t best = timing.total_lines;
  for (uint32_t e : edges)
    if (e > line && e < best) best = e;
  return origin + base + uint64_t(best) * timing.line_ps;
}

uint64_t vga_next_retrace_start(const VgaTiming& timing, uint64_t origin, uint64_t t_ps) {
  const uint64_t frame = timing.frame_ps();
  const uint64_t off = uint64_t(timing.retrace_start) * timing.line_ps;
  const uint64_t first = origin + off;
  if (t_ps <= first) return first;
  // Rounds up to whole frames, so a time exactly on a retrace start returns itself.
  const uint64_t k = (t_ps - first + frame - 1) / frame;
  return first + k * frame;
}

}  // namespace pc
