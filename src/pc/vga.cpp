/*
 * Routes port accesses to the register blocks and keeps the memory configuration and the timing in
 * step with them. A write goes from out() through write_register() to its block, and apply() acts
 * on the effect bits that some blocks return. out() then calls the hooks for what changed.
 * timing_changed_ holds a change until take_timing_changed() clears it, so one made by
 * load_mode(), which calls no hook, is reported by the next out() unless it was taken before.
 */
#include "pc/vga.h"

#include <algorithm>

#include "pc/vga_modes.h"

namespace pc {

Vga::Vga() {
  load_mode(0x03);
}

void Vga::set_dac(int idx, uint8_t r, uint8_t g, uint8_t b) {
  dac_.rgb[idx * 3] = r & 63;
  dac_.rgb[idx * 3 + 1] = g & 63;
  dac_.rgb[idx * 3 + 2] = b & 63;
}

void Vga::load_mode(uint8_t mode) {
  const VgaModeTable& m = vga_mode_table(mode);
  misc_ = m.misc;
  // The tables go straight into the register arrays, past the blocks' write(), so the CRT
  // controller's protect bit cannot hold back registers 0-7. No effect bits come back this way,
  // hence the explicit configure_memory() and recompute_timing() below.
  std::copy(std::begin(m.seq), std::end(m.seq), seq_.r.begin());
  std::copy(std::begin(m.crtc), std::end(m.crtc), crtc_.r.begin());
  std::copy(std::begin(m.gc), std::end(m.gc), gc_.r.begin());
  std::copy(std::begin(m.ac), std::end(m.ac), ac_.r.begin());
  seq_.index = gc_.index = crtc_.index = ac_.index = 0;
  ac_.flip = false;
  mem_.clear_latch();
  dac_.reset_indices();
  mem_.clear();
  if (m.gc[6] & 0x01)
    vga_default_palette(dac_.rgb);
  else
    vga_text_palette(dac_.rgb);
  configure_memory();
  recompute_timing();
}

bool Vga::take_timing_changed() {
  const bool c = timing_changed_;
  timing_changed_ = false;
  return c;
}

void Vga::out(uint16_t port, uint8_t v, uint64_t) {
  // Called while the registers still hold their old values, with the index selected earlier and
  // the byte about to be written.
  if ((port == 0x3D5 || port == 0x3B5) && hooks.before_crtc_write)
    hooks.before_crtc_write(crtc_.index, v);
  const bool chained = chain4();
  write_register(port, v);
  if (chained && !chain4() && hooks.unchained) hooks.unchained();
  if (take_timing_changed() && hooks.timing_changed) hooks.timing_changed();
}

uint8_t Vga::in(uint16_t port, uint64_t t_ns) {
  // The status depends on the time of the read, so the hook's time replaces the caller's.
  if ((port == 0x3DA || port == 0x3BA) && hooks.before_status_read)
    t_ns = hooks.before_status_read();
  return read_register(port, t_ns * 1000);
}

void Vga::apply(uint8_t effects) {
  if (effects & kVgaRestart) timing_changed_ = true;
  if (effects & kVgaMemory) configure_memory();
  if (effects & kVgaTiming) recompute_timing();
}

// Each port to its block.
void Vga::write_register(uint16_t port, uint8_t v) {
  switch (port) {
    case 0x3C0:
      return ac_.write(v);
    case 0x3C2:
      misc_ = v;
      return recompute_timing();
    case 0x3C4:
      seq_.index = v;
      return;
    case 0x3C5:
      return apply(seq_.write(v));
    case 0x3C6:
      dac_.pel_mask = v;
      return;
    case 0x3C7:
      return dac_.set_read_index(v);
    case 0x3C8:
      return dac_.set_write_index(v);
    case 0x3C9:
      return dac_.write(v);
    case 0x3CE:
      gc_.index = v;
      return;
    case 0x3CF:
      return apply(gc_.write(v));
    case 0x3B4:
    case 0x3D4:
      crtc_.index = v;
      return;
    case 0x3B5:
    case 0x3D5:
      return apply(crtc_.write(v));
    default:
      return;
  }
}

uint8_t Vga::read_register(uint16_t port, uint64_t t_ps) {
  switch (port) {
    case 0x3C0:
      return ac_.index;
    case 0x3C1:
      return ac_.read();
    case 0x3C4:
      return seq_.index;
    case 0x3C5:
      return seq_.read();
    case 0x3C6:
      return dac_.pel_mask;
    case 0x3C7:
      return 3;  // the DAC state, always read as 3
    case 0x3C8:
      return dac_.write_index;
    case 0x3C9:
      return dac_.read();
    case 0x3CC:
      return misc_;
    case 0x3CE:
      return gc_.index;
    case 0x3CF:
      return gc_.read();
    case 0x3B4:
    case 0x3D4:
      return crtc_.index;
    case 0x3B5:
    case 0x3D5:
      return crtc_.read();
    case 0x3BA:
    case 0x3DA:
      // After a status read the next write to 3C0h is an index, whatever the last one was.
      ac_.flip = false;
      return status(t_ps);
    default:
      return 0xFF;
  }
}

void Vga::recompute_timing() {
  const VgaTiming t = VgaTiming::from_registers(misc_, seq_.r[1], crtc_.r);
  // A register write that leaves the timing equal does not set the flag, nor does it clear one
  // still waiting to be taken.
  if (!(t == timing_)) timing_changed_ = true;
  timing_ = t;
}

}  // namespace pc
