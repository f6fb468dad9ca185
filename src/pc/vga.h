// The VGA: four planes, sequencer, graphics controller with latches, CRT controller, DAC,
// miscellaneous output and input status, and the scan-out that composes a picture.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/ports.h"

namespace pc {

// One displayed picture: `rows` rows of `width` colour indices, shown on `lines` scan lines,
// with the DAC as 8-bit RGB at the moment of composition.
struct Picture {
  int width = 320;
  int rows = 200;
  int lines = 400;
  uint16_t start = 0;
  std::vector<uint8_t> pixels;         // rows * width
  std::array<uint8_t, 768> rgb8{};     // (v << 2) | (v >> 4)
  bool text = false;                   // a text mode (shown blank)
  uint64_t hash() const;
  // One RGB pixel per emulated pixel, one row per scan line shown.
  std::vector<uint8_t> scanlines_rgb() const;
};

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
};

class Vga : public PortDevice {
 public:
  Vga();
  void attach(PortBus& bus) { bus.map(0x3B0, 0x3DF, this); }

  // What the machine must know of register traffic.
  struct Hooks {
    std::function<void(uint8_t index, uint8_t v)> before_crtc_write;
    std::function<uint64_t()> before_status_read;  // returns the machine time of the read
    std::function<void()> unchained;               // chain-4 switched off
    std::function<void()> timing_changed;
  } hooks;

  // CPU side of the A000h window.
  uint8_t read(uint16_t off);
  // The plain case (write mode 0, no rotation, logic or set/reset, unchained) inline: it is
  // what nearly every scene byte takes.
  void write(uint16_t off, uint8_t v) {
    if (plain_) {
      const uint32_t data = ((v * 0x01010101u) & bit_mask_) | (latch_ & ~bit_mask_);
      mem_[off] = (mem_[off] & ~plane_mask_) | (data & plane_mask_);
      return;
    }
    write_general(off, v);
  }

  // Register ports 3B0h-3DFh.
  uint8_t in(uint16_t port, uint64_t t_ns) override;
  void out(uint16_t port, uint8_t v, uint64_t t_ns) override;

  // Timing; true when a timing register changed since the last call.
  const VgaTiming& timing() const { return timing_; }
  bool take_timing_changed();
  uint64_t frame_origin_ps = 0;  // machine time (ps) of line 0 of the current frame sequence

  // Status bits at time t (picoseconds).
  uint8_t status(uint64_t t_ps) const;
  // Next time after t (ps) at which a poll of input status can see a change that matters.
  uint64_t next_status_change(uint64_t t_ps) const;
  // Next start of vertical retrace at or after t (ps).
  uint64_t next_retrace_start(uint64_t t_ps) const;

  // At retrace start: latch the start address and compose the picture.
  void latch_start() { latched_start_ = crtc_start(); }
  Picture compose() const;

  // BIOS mode tables.
  void load_mode(uint8_t mode);

  // Direct access for tests and firmware.
  uint8_t plane_byte(int plane, uint16_t off) const { return (mem_[off] >> (plane * 8)) & 0xFF; }
  void set_plane_byte(int plane, uint16_t off, uint8_t v);
  uint8_t seq(int i) const { return seq_[i]; }
  uint8_t gc(int i) const { return gc_[i]; }
  uint8_t crtc(int i) const { return crtc_[i]; }
  uint8_t crtc_index() const { return crtc_idx_; }
  uint8_t misc() const { return misc_; }
  uint8_t dac(int idx, int comp) const { return dac_[idx * 3 + comp]; }
  void set_dac(int idx, uint8_t r, uint8_t g, uint8_t b);
  uint16_t crtc_start() const { return uint16_t(crtc_[0x0C] << 8 | crtc_[0x0D]); }
  uint16_t latched_start() const { return latched_start_; }
  bool chain4() const { return seq_[4] & 0x08; }
  void clear_memory() { mem_.fill(0); }

 private:
  void write_register(uint16_t port, uint8_t v);
  uint8_t read_register(uint16_t port, uint64_t t_ps);
  void write_general(uint16_t off, uint8_t v);
  void seq_write(uint8_t i, uint8_t v);
  void gc_write(uint8_t i, uint8_t v);
  void crtc_write(uint8_t i, uint8_t v);
  void derive();
  void recompute_timing();
  uint32_t scan_address(uint32_t counter) const;

  std::array<uint32_t, 65536> mem_{};  // byte i of plane p at bits 8p..8p+7
  uint32_t latch_ = 0;

  std::array<uint8_t, 8> seq_{};
  std::array<uint8_t, 9> gc_{};
  std::array<uint8_t, 25> crtc_{};
  std::array<uint8_t, 21> ac_{};
  uint8_t seq_idx_ = 0, gc_idx_ = 0, crtc_idx_ = 0, ac_idx_ = 0;
  bool ac_flip_ = false;
  uint8_t misc_ = 0x63;

  std::array<uint8_t, 768> dac_{};
  uint8_t dac_write_ = 0, dac_read_ = 0, dac_comp_ = 0, dac_rcomp_ = 0, pel_mask_ = 0xFF;

  // Derived on register writes, so the byte path is a few ANDs and ORs.
  uint32_t plane_mask_ = 0xFFFFFFFF;  // from map mask
  uint32_t bit_mask_ = 0xFFFFFFFF;    // bit mask repeated in each plane
  uint32_t sr_value_ = 0, sr_enable_ = 0;
  uint8_t write_mode_ = 0, rotate_ = 0, func_ = 0, read_plane_ = 0;
  bool plain_ = false;

  uint16_t latched_start_ = 0;
  VgaTiming timing_;
  bool timing_changed_ = true;
};

}  // namespace pc
