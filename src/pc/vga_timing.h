// VGA timing: the frame's lines and their lengths from the registers, and where the beam is
// at a given machine time.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// Frame timing derived from the registers, in picoseconds.
struct VgaTiming {
  uint64_t line_ps = 0;
  uint32_t total_lines = 0;
  uint32_t display_lines = 0;  // lines with active display
  uint32_t retrace_start = 0;  // first line of vertical retrace
  uint32_t retrace_lines = 0;  // lines of vertical retrace
  uint64_t hdisplay_ps = 0;    // active part of each line
  uint64_t frame_ps() const { return line_ps * total_lines; }
  double hz() const { return frame_ps() ? 1e12 / double(frame_ps()) : 0; }
  bool operator==(const VgaTiming&) const = default;

  // From the dot clock (miscellaneous output), the clocking mode (sequencer 1) and the
  // CRT controller's horizontal total, display end and vertical registers.
  static VgaTiming from_registers(uint8_t misc, uint8_t seq1, const std::array<uint8_t, 25>& crtc);
};

// The beam, for frames that follow each other from `origin_ps` on (machine time, ps).
// Input status 1 at t: bit 3 during vertical retrace, bit 0 outside active display.
uint8_t vga_status(const VgaTiming& t, uint64_t origin_ps, uint64_t t_ps);
// The next time after t at which a poll of input status can see a change that matters.
uint64_t vga_next_status_change(const VgaTiming& t, uint64_t origin_ps, uint64_t t_ps) noexcept;
// The next start of vertical retrace at or after t.
uint64_t vga_next_retrace_start(const VgaTiming& t, uint64_t origin_ps, uint64_t t_ps);

}  // namespace pc
