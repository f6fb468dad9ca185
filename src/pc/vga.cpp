#include "pc/vga.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

struct ModeTable {
  uint8_t misc;
  uint8_t seq[5];
  uint8_t crtc[25];
  uint8_t gc[9];
  uint8_t ac[21];
};

// The standard register sets of the two BIOS modes the program uses.
constexpr ModeTable kMode13{
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00}};

constexpr ModeTable kMode03{
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00}};

uint32_t expand4(uint8_t bits) {
  uint32_t r = 0;
  for (int p = 0; p < 4; ++p)
    if (bits & (1 << p)) r |= 0xFFu << (8 * p);
  return r;
}

// The BIOS default palette of the 256-colour mode: the 16 CGA colours, 16 greys, then nine
// rings of 24 hues (high, medium and low intensity, each at high, moderate and low
// saturation), and 8 black entries.
void default_palette(std::array<uint8_t, 768>& dac) {
  static const uint8_t cga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                     {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                     {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                     {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  int i = 0;
  for (; i < 16; ++i) std::memcpy(&dac[i * 3], cga[i], 3);
  static const uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int g = 0; g < 16; ++g, ++i) dac[i * 3] = dac[i * 3 + 1] = dac[i * 3 + 2] = grey[g];
  // Each ring walks from its low to its high level in five steps; the table's own values.
  static const uint8_t ramps[9][5] = {
      {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F},
      {0x2D, 0x31, 0x36, 0x3A, 0x3F}, {0x00, 0x07, 0x0E, 0x15, 0x1C},
      {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
      {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10},
      {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};
  for (const auto& ramp : ramps) {
    // From blue the hue turns through magenta, red, yellow, green and cyan; in each sixth one
    // component rises from low to high or falls back, four steps apart.
    int lvl[3] = {0, 0, 4};
    static const int8_t moves[6][2] = {{0, +1}, {2, -1}, {1, +1}, {0, -1}, {2, +1}, {1, -1}};
    for (int h = 0; h < 24; ++h, ++i) {
      for (int c = 0; c < 3; ++c) dac[i * 3 + c] = ramp[lvl[c]];
      lvl[moves[h / 4][0]] += moves[h / 4][1];
    }
  }
  for (; i < 256; ++i) dac[i * 3] = dac[i * 3 + 1] = dac[i * 3 + 2] = 0;
}

}  // namespace

uint64_t Picture::hash() const {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
  for (uint8_t p : pixels) mix(p);
  for (uint8_t c : rgb8) mix(c);
  mix(uint8_t(rows)), mix(uint8_t(rows >> 8)), mix(uint8_t(lines)), mix(uint8_t(lines >> 8));
  return h;
}

std::vector<uint8_t> Picture::scanlines_rgb() const {
  std::vector<uint8_t> out(size_t(width) * lines * 3, 0);
  if (text || rows <= 0) return out;
  for (int y = 0; y < lines; ++y) {
    const int r = std::min(rows - 1, int(int64_t(y) * rows / lines));
    const uint8_t* src = &pixels[size_t(r) * width];
    uint8_t* dst = &out[size_t(y) * width * 3];
    for (int x = 0; x < width; ++x) std::memcpy(dst + x * 3, &rgb8[src[x] * 3], 3);
  }
  return out;
}

Vga::Vga() { load_mode(0x03); }

void Vga::set_plane_byte(int plane, uint16_t off, uint8_t v) {
  const uint32_t m = 0xFFu << (8 * plane);
  mem_[off] = (mem_[off] & ~m) | (uint32_t(v) << (8 * plane));
}

void Vga::set_dac(int idx, uint8_t r, uint8_t g, uint8_t b) {
  dac_[idx * 3] = r & 63;
  dac_[idx * 3 + 1] = g & 63;
  dac_[idx * 3 + 2] = b & 63;
}

void Vga::load_mode(uint8_t mode) {
  const ModeTable& m = (mode == 0x13) ? kMode13 : kMode03;
  misc_ = m.misc;
  std::copy(std::begin(m.seq), std::end(m.seq), seq_.begin());
  std::copy(std::begin(m.crtc), std::end(m.crtc), crtc_.begin());
  std::copy(std::begin(m.gc), std::end(m.gc), gc_.begin());
  std::copy(std::begin(m.ac), std::end(m.ac), ac_.begin());
  seq_idx_ = gc_idx_ = crtc_idx_ = ac_idx_ = 0;
  ac_flip_ = false;
  latch_ = 0;
  pel_mask_ = 0xFF;
  dac_write_ = dac_read_ = 0;
  dac_comp_ = dac_rcomp_ = 0;
  mem_.fill(0);
  default_palette(dac_);
  derive();
  recompute_timing();
}

void Vga::derive() {
  plane_mask_ = expand4(seq_[2] & 0x0F);
  bit_mask_ = gc_[8] * 0x01010101u;
  sr_value_ = expand4(gc_[0] & 0x0F);
  sr_enable_ = expand4(gc_[1] & 0x0F);
  write_mode_ = gc_[5] & 3;
  rotate_ = gc_[3] & 7;
  func_ = (gc_[3] >> 3) & 3;
  read_plane_ = gc_[4] & 3;
  plain_ = write_mode_ == 0 && rotate_ == 0 && func_ == 0 && sr_enable_ == 0 && !chain4();
}

uint8_t Vga::read(uint16_t off) {
  uint16_t addr = off;
  uint8_t plane = read_plane_;
  if (chain4()) {
    plane = off & 3;
    addr = off & 0xFFFC;
  }
  latch_ = mem_[addr];
  if (gc_[5] & 0x08) {  // read mode 1: colour compare
    uint8_t r = 0;
    for (int b = 0; b < 8; ++b) {
      uint8_t px = 0;
      for (int p = 0; p < 4; ++p) px |= ((latch_ >> (8 * p + b)) & 1) << p;
      if (((px ^ gc_[2]) & gc_[7] & 0x0F) == 0) r |= 1 << b;
    }
    return r;
  }
  return uint8_t(latch_ >> (8 * plane));
}

void Vga::write_general(uint16_t off, uint8_t v) {
  uint32_t planes = plane_mask_;
  uint16_t addr = off;
  if (chain4()) {
    planes &= 0xFFu << (8 * (off & 3));
    addr = off & 0xFFFC;
  }
  uint32_t data;
  switch (write_mode_) {
    case 1:
      data = latch_;
      break;
    case 2: {
      data = expand4(v & 0x0F);
      switch (func_) {
        case 1: data &= latch_; break;
        case 2: data |= latch_; break;
        case 3: data ^= latch_; break;
        default: break;
      }
      data = (data & bit_mask_) | (latch_ & ~bit_mask_);
      break;
    }
    default: {
      if (rotate_) v = uint8_t((v >> rotate_) | (v << (8 - rotate_)));
      data = v * 0x01010101u;
      data = (data & ~sr_enable_) | (sr_value_ & sr_enable_);
      switch (func_) {
        case 1: data &= latch_; break;
        case 2: data |= latch_; break;
        case 3: data ^= latch_; break;
        default: break;
      }
      data = (data & bit_mask_) | (latch_ & ~bit_mask_);
      break;
    }
  }
  mem_[addr] = (mem_[addr] & ~planes) | (data & planes);
}

void Vga::seq_write(uint8_t i, uint8_t v) {
  if (i >= seq_.size()) return;
  const uint8_t old = seq_[i];
  seq_[i] = v;
  if (i == 1 && ((old ^ v) & 0x09)) timing_changed_ = true;
  derive();
  if (i == 1) recompute_timing();
}

void Vga::gc_write(uint8_t i, uint8_t v) {
  if (i >= gc_.size()) return;
  gc_[i] = v;
  derive();
}

void Vga::crtc_write(uint8_t i, uint8_t v) {
  if (i >= crtc_.size()) return;
  if (i <= 7 && (crtc_[0x11] & 0x80)) {
    if (i == 7) crtc_[7] = (crtc_[7] & ~0x10) | (v & 0x10);  // line compare bit 8 stays writable
    return;
  }
  crtc_[i] = v;
  switch (i) {
    case 0x00: case 0x01: case 0x06: case 0x07: case 0x10: case 0x11: case 0x12:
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

void Vga::recompute_timing() {
  const uint64_t dot_hz = ((misc_ >> 2) & 3) == 1 ? 28322000ull : 25175000ull;
  uint64_t dpc = (seq_[1] & 0x01) ? 8 : 9;
  if (seq_[1] & 0x08) dpc *= 2;
  const uint8_t ovf = crtc_[7];
  VgaTiming t;
  t.line_ps = (uint64_t(crtc_[0]) + 5) * dpc * 1000000000000ull / dot_hz;
  t.hdisplay_ps = (uint64_t(crtc_[1]) + 1) * dpc * 1000000000000ull / dot_hz;
  t.total_lines = (crtc_[6] | ((ovf & 0x01) << 8) | ((ovf & 0x20) << 4)) + 2;
  t.display_lines = (crtc_[0x12] | ((ovf & 0x02) << 7) | ((ovf & 0x40) << 3)) + 1;
  t.retrace_start = crtc_[0x10] | ((ovf & 0x04) << 6) | ((ovf & 0x80) << 2);
  t.retrace_lines = ((crtc_[0x11] & 0x0F) - (t.retrace_start & 0x0F)) & 0x0F;
  if (t.retrace_lines == 0) t.retrace_lines = 16;
  if (t.display_lines > t.total_lines) t.display_lines = t.total_lines;
  if (t.retrace_start >= t.total_lines) t.retrace_start = t.total_lines - 1;
  if (t.line_ps != timing_.line_ps || t.total_lines != timing_.total_lines ||
      t.display_lines != timing_.display_lines || t.retrace_start != timing_.retrace_start ||
      t.retrace_lines != timing_.retrace_lines || t.hdisplay_ps != timing_.hdisplay_ps)
    timing_changed_ = true;
  timing_ = t;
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
    case 0x3C4: seq_idx_ = v; return;
    case 0x3C5: seq_write(seq_idx_, v); return;
    case 0x3C6: pel_mask_ = v; return;
    case 0x3C7: dac_read_ = v; dac_rcomp_ = 0; return;
    case 0x3C8: dac_write_ = v; dac_comp_ = 0; return;
    case 0x3C9:
      dac_[dac_write_ * 3 + dac_comp_] = v & 63;
      if (++dac_comp_ == 3) {
        dac_comp_ = 0;
        ++dac_write_;
      }
      return;
    case 0x3CE: gc_idx_ = v; return;
    case 0x3CF: gc_write(gc_idx_, v); return;
    case 0x3D4: case 0x3B4: crtc_idx_ = v; return;
    case 0x3D5: case 0x3B5: crtc_write(crtc_idx_, v); return;
    default: return;
  }
}

uint8_t Vga::read_register(uint16_t port, uint64_t t_ps) {
  switch (port) {
    case 0x3C0: return ac_idx_;
    case 0x3C1: return (ac_idx_ & 0x1F) < ac_.size() ? ac_[ac_idx_ & 0x1F] : 0;
    case 0x3C4: return seq_idx_;
    case 0x3C5: return seq_idx_ < seq_.size() ? seq_[seq_idx_] : 0;
    case 0x3C6: return pel_mask_;
    case 0x3C7: return 3;
    case 0x3C8: return dac_write_;
    case 0x3C9: {
      const uint8_t v = dac_[dac_read_ * 3 + dac_rcomp_];
      if (++dac_rcomp_ == 3) {
        dac_rcomp_ = 0;
        ++dac_read_;
      }
      return v;
    }
    case 0x3CC: return misc_;
    case 0x3CE: return gc_idx_;
    case 0x3CF: return gc_idx_ < gc_.size() ? gc_[gc_idx_] : 0;
    case 0x3D4: case 0x3B4: return crtc_idx_;
    case 0x3D5: case 0x3B5: return crtc_idx_ < crtc_.size() ? crtc_[crtc_idx_] : 0;
    case 0x3DA: case 0x3BA:
      ac_flip_ = false;
      return status(t_ps);
    default:
      return 0xFF;
  }
}

uint8_t Vga::status(uint64_t t_ps) const {
  const uint64_t frame = timing_.frame_ps();
  if (frame == 0) return 0;
  const uint64_t pos = (t_ps - frame_origin_ps) % frame;
  const uint32_t line = uint32_t(pos / timing_.line_ps);
  const uint64_t hpos = pos % timing_.line_ps;
  uint8_t s = 0;
  const uint32_t rs = timing_.retrace_start, re = rs + timing_.retrace_lines;
  if ((line >= rs && line < re) || (re > timing_.total_lines && line < re - timing_.total_lines))
    s |= 0x08;
  if (line >= timing_.display_lines || hpos >= timing_.hdisplay_ps) s |= 0x01;
  return s;
}

uint64_t Vga::next_status_change(uint64_t t_ps) const {
  const uint64_t frame = timing_.frame_ps();
  if (frame == 0) return t_ps + 1000000;
  const uint64_t rel = t_ps - frame_origin_ps;
  const uint64_t base = rel - rel % frame;
  const uint64_t pos = rel % frame;
  const uint32_t line = uint32_t(pos / timing_.line_ps);
  const uint64_t hpos = pos % timing_.line_ps;
  // The end of a horizontal blank inside the display area is the only sub-line edge worth
  // stopping at: a wait for "display active" ends there.
  if (line + 1 < timing_.display_lines && hpos >= timing_.hdisplay_ps)
    return frame_origin_ps + base + uint64_t(line + 1) * timing_.line_ps;
  uint32_t edges[4] = {timing_.display_lines, timing_.retrace_start,
                       (timing_.retrace_start + timing_.retrace_lines) % timing_.total_lines,
                       timing_.total_lines};
  uint32_t best = timing_.total_lines;
  for (uint32_t e : edges)
    if (e > line && e < best) best = e;
  return frame_origin_ps + base + uint64_t(best) * timing_.line_ps;
}

uint64_t Vga::next_retrace_start(uint64_t t_ps) const {
  const uint64_t frame = timing_.frame_ps();
  const uint64_t off = uint64_t(timing_.retrace_start) * timing_.line_ps;
  const uint64_t first = frame_origin_ps + off;
  if (t_ps <= first) return first;
  const uint64_t k = (t_ps - first + frame - 1) / frame;
  return first + k * frame;
}

uint32_t Vga::scan_address(uint32_t c) const {
  if (crtc_[0x14] & 0x40) return (c << 2) & 0xFFFF;
  if (!(crtc_[0x17] & 0x40)) {
    const int bit = (crtc_[0x17] & 0x20) ? 15 : 13;
    return ((c << 1) | ((c >> bit) & 1)) & 0xFFFF;
  }
  return c & 0xFFFF;
}

Picture Vga::compose() const {
  Picture p;
  p.start = latched_start_;
  p.lines = int(timing_.display_lines);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) {
      const uint8_t v = dac_[i * 3 + c];
      p.rgb8[i * 3 + c] = uint8_t((v << 2) | (v >> 4));
    }
  int per_row = (crtc_[9] & 0x1F) + 1;
  if (crtc_[9] & 0x80) per_row *= 2;
  p.rows = (p.lines + per_row - 1) / per_row;
  const bool graphics = gc_[6] & 0x01;
  const bool c256 = gc_[5] & 0x40;
  p.width = c256 ? (crtc_[1] + 1) * 4 : 320;
  if (!graphics || !c256 || p.rows <= 0) {
    p.text = !graphics;
    if (p.rows <= 0) p.rows = 1;
    p.width = 320;
    p.pixels.assign(size_t(p.rows) * p.width, 0);
    return p;
  }
  p.pixels.resize(size_t(p.rows) * p.width);
  const uint32_t pitch = uint32_t(crtc_[0x13]) * 2;
  uint8_t* out = p.pixels.data();
  for (int r = 0; r < p.rows; ++r) {
    const uint32_t row = latched_start_ + uint32_t(r) * pitch;
    for (int x = 0; x < p.width; x += 4) {
      const uint32_t word = mem_[scan_address(row + uint32_t(x >> 2))];
      for (int k = 0; k < 4 && x + k < p.width; ++k)
        *out++ = uint8_t(word >> (8 * k)) & pel_mask_;
    }
  }
  return p;
}

}  // namespace pc
