// The VGA: its registers behind ports 3B0h-3DFh (sequencer, graphics controller, CRT
// controller, attribute controller, DAC, miscellaneous output, input status), the video
// memory of the A000h window, the timing the registers give, and the scan-out that composes
// the picture at each retrace.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "pc/picture.h"
#include "pc/ports.h"
#include "pc/vga_memory.h"
#include "pc/vga_registers.h"
#include "pc/vga_timing.h"

namespace pc {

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
  uint8_t read(uint16_t off) { return mem_.read(off); }
  void write(uint16_t off, uint8_t v) { mem_.write(off, v); }
  void write_run(uint16_t off, const uint8_t* src, uint32_t n) { mem_.write_run(off, src, n); }
  void fill_run(uint16_t off, uint8_t v, uint32_t n) { mem_.fill_run(off, v, n); }
  void write_strided(uint16_t off, uint16_t stride, const uint8_t* src, uint32_t n) {
    mem_.write_strided(off, stride, src, n);
  }
  void copy_run(uint16_t src, uint16_t dst, uint32_t n) { mem_.copy_run(src, dst, n); }
  VgaMemory& memory() { return mem_; }

  // Register ports.
  uint8_t in(uint16_t port, uint64_t t_ns) override;
  void out(uint16_t port, uint8_t v, uint64_t t_ns) override;

  // Timing; true when a timing register changed since the last call.
  const VgaTiming& timing() const { return timing_; }
  bool take_timing_changed();
  uint64_t frame_origin_ps = 0;  // machine time (ps) of line 0 of the current frame sequence
  uint8_t status(uint64_t t_ps) const { return vga_status(timing_, frame_origin_ps, t_ps); }
  uint64_t next_status_change(uint64_t t_ps) const noexcept {
    return vga_next_status_change(timing_, frame_origin_ps, t_ps);
  }
  uint64_t next_retrace_start(uint64_t t_ps) const {
    return vga_next_retrace_start(timing_, frame_origin_ps, t_ps);
  }

  // At retrace start: the start address is taken, and the picture composed from it.
  void latch_start() {
    latched_start_ = crtc_start();
    ++frames_;
  }
  Picture compose() const;
  // The same into `p`, reusing its buffer.
  void compose_into(Picture& p) const;

  // A BIOS mode set: the mode's registers, cleared memory, the default palette.
  void load_mode(uint8_t mode);
  // The text buffer at B8000h (32 KiB, a character and its attribute per cell), which the
  // text mode shows; it lives in conventional memory here.
  void set_text_memory(const uint8_t* b8000) { text_ = b8000; }

  // Direct access for tests and firmware.
  uint8_t plane_byte(int plane, uint16_t off) const { return mem_.plane_byte(plane, off); }
  void set_plane_byte(int plane, uint16_t off, uint8_t v) { mem_.set_plane_byte(plane, off, v); }
  uint8_t seq(int i) const { return seq_.r[i]; }
  uint8_t gc(int i) const { return gc_.r[i]; }
  uint8_t crtc(int i) const { return crtc_.r[i]; }
  void set_crtc(int i, uint8_t v) { crtc_.r[size_t(i)] = v; }  // firmware: the cursor
  uint8_t misc() const { return misc_; }
  uint8_t dac(int idx, int comp) const { return dac_.rgb[idx * 3 + comp]; }
  void set_dac(int idx, uint8_t r, uint8_t g, uint8_t b);
  uint16_t crtc_start() const { return crtc_.start(); }
  uint16_t latched_start() const { return latched_start_; }
  bool chain4() const { return seq_.chain4(); }
  void clear_memory() { mem_.clear(); }

 private:
  void write_register(uint16_t port, uint8_t v);
  uint8_t read_register(uint16_t port, uint64_t t_ps);
  void apply(uint8_t effects);  // VgaEffect bits
  void configure_memory() { mem_.configure(seq_.r[2], gc_.r[8], gc_.r[4], chain4()); }
  void recompute_timing();
  void compose_text(Picture& p) const;

  VgaMemory mem_;

  VgaSequencer seq_;
  VgaGraphics gc_;
  VgaCrtc crtc_;
  VgaAttribute ac_;
  VgaDac dac_;
  uint8_t misc_ = 0x63;

  uint16_t latched_start_ = 0;
  uint32_t frames_ = 0;  // retraces, for the blinking of the cursor and of characters
  const uint8_t* text_ = nullptr;
  VgaTiming timing_;
  bool timing_changed_ = true;
};

}  // namespace pc
