#include "pc/vga.h"

#include <algorithm>

#include "pc/vga_modes.h"

namespace pc {

Vga::Vga() {
  load_mode(0x03);
}

void Vga::set_dac(int idx, uint8_t r, uint8_t g, uint8_t b) {
  dac_[idx * 3] = r & 63;
  dac_[idx * 3 + 1] = g & 63;
  dac_[idx * 3 + 2] = b & 63;
}

void Vga::load_mode(uint8_t mode) {
  const VgaModeTable& m = vga_mode_table(mode);
  misc_ = m.misc;
  std::copy(std::begin(m.seq), std::end(m.seq), seq_.begin());
  std::copy(std::begin(m.crtc), std::end(m.crtc), crtc_.begin());
  std::copy(std::begin(m.gc), std::end(m.gc), gc_.begin());
  std::copy(std::begin(m.ac), std::end(m.ac), ac_.begin());
  seq_idx_ = gc_idx_ = crtc_idx_ = ac_idx_ = 0;
  ac_flip_ = false;
  mem_.clear_latch();
  pel_mask_ = 0xFF;
  dac_write_ = dac_read_ = 0;
  dac_comp_ = dac_rcomp_ = 0;
  mem_.clear();
  vga_default_palette(dac_);
  configure_memory();
  recompute_timing();
}

void Vga::seq_write(uint8_t i, uint8_t v) {
  if (i >= seq_.size()) return;
  const uint8_t old = seq_[i];
  seq_[i] = v;
  if (i == 1 && ((old ^ v) & 0x09)) timing_changed_ = true;
  configure_memory();
  if (i == 1) recompute_timing();
}

void Vga::gc_write(uint8_t i, uint8_t v) {
  if (i >= gc_.size()) return;
  gc_[i] = v;
  configure_memory();
}

void Vga::crtc_write(uint8_t i, uint8_t v) {
  if (i >= crtc_.size()) return;
  if (i <= 7 && (crtc_[0x11] & 0x80)) {
    if (i == 7) crtc_[7] = (crtc_[7] & ~0x10) | (v & 0x10);  // line compare bit 8 stays writable
    return;
  }
  crtc_[i] = v;
  switch (i) {
    case 0x00:
    case 0x01:
    case 0x06:
    case 0x07:
    case 0x10:
    case 0x11:
    case 0x12:
      recompute_timing();
      break;
    default:
      break;
  }
}

bool Vga::take_timing_changed() {
  const bool c = timing_changed_;
  timing_changed_ = false;
  return c;
}

void Vga::out(uint16_t port, uint8_t v, uint64_t) {
  if ((port == 0x3D5 || port == 0x3B5) && hooks.before_crtc_write)
    hooks.before_crtc_write(crtc_idx_, v);
  const bool chained = chain4();
  write_register(port, v);
  if (chained && !chain4() && hooks.unchained) hooks.unchained();
  if (take_timing_changed() && hooks.timing_changed) hooks.timing_changed();
}

uint8_t Vga::in(uint16_t port, uint64_t t_ns) {
  if ((port == 0x3DA || port == 0x3BA) && hooks.before_status_read)
    t_ns = hooks.before_status_read();
  return read_register(port, t_ns * 1000);
}

void Vga::write_register(uint16_t port, uint8_t v) {
  switch (port) {
    case 0x3C0:
      if (!ac_flip_) {
        ac_idx_ = v;
      } else if ((ac_idx_ & 0x1F) < ac_.size()) {
        ac_[ac_idx_ & 0x1F] = v;
      }
      ac_flip_ = !ac_flip_;
      return;
    case 0x3C2:
      misc_ = v;
      recompute_timing();
      return;
    case 0x3C4:
      seq_idx_ = v;
      return;
    case 0x3C5:
      seq_write(seq_idx_, v);
      return;
    case 0x3C6:
      pel_mask_ = v;
      return;
    case 0x3C7:
      dac_read_ = v;
      dac_rcomp_ = 0;
      return;
    case 0x3C8:
      dac_write_ = v;
      dac_comp_ = 0;
      return;
    case 0x3C9:
      dac_[dac_write_ * 3 + dac_comp_] = v & 63;
      if (++dac_comp_ == 3) {
        dac_comp_ = 0;
        ++dac_write_;
      }
      return;
    case 0x3CE:
      gc_idx_ = v;
      return;
    case 0x3CF:
      gc_write(gc_idx_, v);
      return;
    case 0x3D4:
    case 0x3B4:
      crtc_idx_ = v;
      return;
    case 0x3D5:
    case 0x3B5:
      crtc_write(crtc_idx_, v);
      return;
    default:
      return;
  }
}

uint8_t Vga::read_register(uint16_t port, uint64_t t_ps) {
  switch (port) {
    case 0x3C0:
      return ac_idx_;
    case 0x3C1:
      return (ac_idx_ & 0x1F) < ac_.size() ? ac_[ac_idx_ & 0x1F] : 0;
    case 0x3C4:
      return seq_idx_;
    case 0x3C5:
      return seq_idx_ < seq_.size() ? seq_[seq_idx_] : 0;
    case 0x3C6:
      return pel_mask_;
    case 0x3C7:
      return 3;
    case 0x3C8:
      return dac_write_;
    case 0x3C9: {
      const uint8_t v = dac_[dac_read_ * 3 + dac_rcomp_];
      if (++dac_rcomp_ == 3) {
        dac_rcomp_ = 0;
        ++dac_read_;
      }
      return v;
    }
    case 0x3CC:
      return misc_;
    case 0x3CE:
      return gc_idx_;
    case 0x3CF:
      return gc_idx_ < gc_.size() ? gc_[gc_idx_] : 0;
    case 0x3D4:
    case 0x3B4:
      return crtc_idx_;
    case 0x3D5:
    case 0x3B5:
      return crtc_idx_ < crtc_.size() ? crtc_[crtc_idx_] : 0;
    case 0x3DA:
    case 0x3BA:
      ac_flip_ = false;
      return status(t_ps);
    default:
      return 0xFF;
  }
}

void Vga::recompute_timing() {
  const VgaTiming t = VgaTiming::from_registers(misc_, seq_[1], crtc_);
  if (!(t == timing_)) timing_changed_ = true;
  timing_ = t;
}

}  // namespace pc
