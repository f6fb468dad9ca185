#include "pc/machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <new>

#include "machine/timebase.h"
#include "pc/mididriver.h"

namespace pc {

namespace {
constexpr uint64_t kPitHz = vq::timebase::kPitHz;
constexpr uint64_t kRealSyncEvery = 2048;  // accesses between host clock reads
constexpr uint64_t kKeyGapNs = 1000000;    // one keyboard byte per millisecond
constexpr uint16_t kBiosSeg = 0xF000;
constexpr FarAddr kBiosInt8{kBiosSeg, 0xFEA5};
constexpr FarAddr kBiosInt9{kBiosSeg, 0xE987};
constexpr FarAddr kBiosInt10{kBiosSeg, 0xF065};
constexpr FarAddr kBiosIret{kBiosSeg, 0xFF53};
constexpr FarAddr kDosInt21{0x0118, 0x1460};
constexpr uint16_t kProgramCodeSeg = 0x1000;
constexpr uint32_t kBda = 0x400;
}  // namespace

Machine::Machine(const MachineConfig& cfg)
    : cfg_(cfg), clock_(cfg.clock), heap_(uint64_t(cfg.memory_kb) * 1024), mem_(1 << 20, 0) {
  mem_cost_ = clock_.is_virtual() ? cfg_.profile.mem_ns : 1;
  install_firmware();
  if (cfg_.midi_driver) install_midi_driver(*this);
  vga_.take_timing_changed();
  vga_.frame_origin_ps = 0;
  next_retrace_ns_ = (vga_.next_retrace_start(0) + 999) / 1000;
  pit_base_ns_ = 0;
  recompute_limit();
}

Machine::~Machine() = default;

// ---------------------------------------------------------------------------------------
// Firmware

void Machine::install_firmware() {
  for (int n = 0; n < 256; ++n) set_vector(uint8_t(n), kBiosIret);
  for (int n = 0x78; n <= 0x7F; ++n) set_vector(uint8_t(n), FarAddr{0, 0});
  register_at(kBiosIret, [](Regs&) {});
  register_at(kBiosInt8, [this](Regs& r) { bios_int8(r); });
  register_at(kBiosInt9, [this](Regs& r) { bios_int9(r); });
  register_at(kBiosInt10, [this](Regs& r) { bios_int10(r); });
  register_at(kDosInt21, [this](Regs& r) { dos_int21(r); });
  set_vector(0x08, kBiosInt8);
  set_vector(0x09, kBiosInt9);
  set_vector(0x10, kBiosInt10);
  set_vector(0x21, kDosInt21);
  // BIOS data area: empty keyboard buffer, text mode 3.
  auto w16 = [this](uint32_t a, uint16_t v) {
    mem_[a] = v & 0xFF;
    mem_[a + 1] = v >> 8;
  };
  w16(kBda + 0x1A, 0x1E);
  w16(kBda + 0x1C, 0x1E);
  w16(kBda + 0x80, 0x1E);
  w16(kBda + 0x82, 0x3E);
  mem_[kBda + 0x49] = 0x03;
  mem_[kBda + 0x17] = 0x20;  // Num Lock on, as after boot
  for (uint32_t a = 0xB8000; a < 0xB8000 + 4000; a += 2) w16(a, 0x0720);
}

void Machine::bios_int8(Regs&) {
  uint32_t c = uint32_t(mem_[kBda + 0x6C]) | uint32_t(mem_[kBda + 0x6D]) << 8 |
               uint32_t(mem_[kBda + 0x6E]) << 16 | uint32_t(mem_[kBda + 0x6F]) << 24;
  if (++c >= 0x1800B0) {
    c = 0;
    mem_[kBda + 0x70] = 1;
  }
  for (int i = 0; i < 4; ++i) mem_[kBda + 0x6C + i] = uint8_t(c >> (8 * i));
  Regs r;
  interrupt(0x1C, r);
  out8(0x20, 0x20);
}

void Machine::bios_int9(Regs&) {
  static const char kAscii[0x3A] = {
      0,   27,  '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-',  '=', 8,   9,
      'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']', 13,   0,   'a', 's',
      'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0,  '\\', 'z', 'x', 'c', 'v',
      'b', 'n', 'm', ',', '.', '/', 0,   '*', 0,   ' '};
  const uint8_t b = in8(0x60);
  uint8_t& ext = mem_[kBda + 0x96];
  uint8_t& flags = mem_[kBda + 0x17];
  if (b == 0xE0) {
    ext |= 0x02;
  } else {
    const bool extended = ext & 0x02;
    ext &= ~0x02;
    const uint8_t code = b & 0x7F;
    const bool make = !(b & 0x80);
    auto shift_bit = [&](uint8_t bit) { flags = make ? (flags | bit) : (flags & ~bit); };
    switch (code) {
      case 0x2A: if (!extended) shift_bit(0x02); break;
      case 0x36: shift_bit(0x01); break;
      case 0x1D: shift_bit(0x04); break;
      case 0x38: shift_bit(0x08); break;
      case 0x45: if (make) flags ^= 0x20; break;
      default: break;
    }
    const bool print_screen = (extended && code == 0x37) || code == 0x54;
    if (make && !(print_screen && mem_[0x500] == 1)) {
      uint8_t ascii = 0;
      if (!extended && code < sizeof kAscii) ascii = uint8_t(kAscii[code]);
      if (ascii >= 'a' && ascii <= 'z' && (flags & 0x03)) ascii = uint8_t(ascii - 32);
      const bool is_modifier =
          code == 0x2A || code == 0x36 || code == 0x1D || code == 0x38 || code == 0x45;
      if (!is_modifier && !print_screen) {
        const uint16_t head = uint16_t(mem_[kBda + 0x1A] | mem_[kBda + 0x1B] << 8);
        const uint16_t tail = uint16_t(mem_[kBda + 0x1C] | mem_[kBda + 0x1D] << 8);
        uint16_t next = uint16_t(tail + 2);
        if (next >= 0x3E) next = 0x1E;
        if (next != head) {
          mem_[kBda + tail] = extended ? 0xE0 : ascii;
          mem_[kBda + tail + 1] = code;
          mem_[kBda + 0x1C] = next & 0xFF;
          mem_[kBda + 0x1D] = next >> 8;
        }
      }
    }
  }
  out8(0x20, 0x20);
}

void Machine::bios_int10(Regs& r) {
  switch (r.ah()) {
    case 0x00: set_mode(r.al() & 0x7F); break;
    case 0x0F: r.ax = uint16_t((80 << 8) | mem_[kBda + 0x49]); break;
    default: break;
  }
}

void Machine::dos_int21(Regs& r) {
  switch (r.ah()) {
    case 0x25: {
      const uint8_t n = r.al();
      const FarAddr old = vector(n);
      const FarAddr now{r.ds, r.dx};
      set_vector(n, now);
      trace_.event(now_ns(), song_units(), "vector",
                   ",\"n\":" + std::to_string(n) + ",\"old\":" + Trace::far(old.seg, old.off) +
                       ",\"new\":" + Trace::far(now.seg, now.off));
      break;
    }
    case 0x35: {
      const FarAddr a = vector(r.al());
      r.es = a.seg;
      r.bx = a.off;
      break;
    }
    case 0x4C: exit(r.al()); break;
    default: break;
  }
}

void Machine::set_mode(uint8_t mode) {
  ++activity_;
  vga_.load_mode(mode);
  mem_[kBda + 0x49] = mode == 0x13 ? 0x13 : 0x03;
  if (mode != 0x13)
    for (uint32_t a = 0xB8000; a < 0xB8000 + 4000; a += 2) {
      mem_[a] = 0x20;
      mem_[a + 1] = 0x07;
    }
  trace_.event(now_ns(), song_units(), "mode",
               ",\"kind\":\"bios\",\"mode\":" + std::to_string(mode == 0x13 ? 0x13 : 0x03));
  if (vga_.take_timing_changed()) {
    vga_.frame_origin_ps = now_ns() * 1000;
    next_retrace_ns_ = (vga_.next_retrace_start(now_ns() * 1000 + 1) + 999) / 1000;
  }
  recompute_limit();
}

[[noreturn]] void Machine::exit(int status) { throw ProgramExit{status}; }

void Machine::print(std::string_view s) {
  trace_.event(now_ns(), song_units(), "text", ",\"text\":" + Trace::quote(s));
  if (on_text) {
    on_text(s);
  } else {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
  }
}

// A data file by its DOS name, as given or in capitals, opened without waiting (a FIFO or a
// device in its place must not block). -1 with `errno` set when there is none.
int Machine::open_data_fd(const char* name) {
  if (!name || !*name) return errno = ENOENT, -1;
  std::string n(name);
  if (n.find_first_of("/\\:") != std::string::npos || n == "." || n == "..")
    return errno = ENOENT, -1;
  int fd = ::open((cfg_.data_dir + "/" + n).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
    fd = ::open((cfg_.data_dir + "/" + n).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  return fd;
}

DataFileInfo Machine::query_data(const char* name, size_t head_bytes) {
  DataFileInfo info;
  const int fd = open_data_fd(name);
  if (fd < 0) {
    info.found = errno != ENOENT && errno != ENOTDIR;
    return info;
  }
  info.found = true;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    info.regular = true;
    info.size = uint64_t(st.st_size);
    info.head.resize(size_t(std::min<uint64_t>(head_bytes, info.size)));
    size_t got = 0;
    while (got < info.head.size()) {
      const ssize_t k = ::pread(fd, info.head.data() + got, info.head.size() - got, off_t(got));
      if (k <= 0) break;
      got += size_t(k);
    }
    info.head.resize(got);
  }
  ::close(fd);
  return info;
}

// DOS opens files only: a folder, FIFO or device of that name is no data file.
std::FILE* Machine::open_data(const char* name) {
  const int fd = open_data_fd(name);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

uint32_t Machine::time_of_day() {
  if (!clock_.is_virtual()) return uint32_t(std::time(nullptr));
  return cfg_.seed + uint32_t(now_ns() / 1000000000ull);
}

// ---------------------------------------------------------------------------------------
// Memory, vectors, routines

uint8_t Machine::mem8(uint32_t linear) {
  linear &= 0xFFFFF;
  if (linear >= 0xA0000 && linear < 0xB0000) return vread(uint16_t(linear - 0xA0000));
  return mem_[linear];
}

void Machine::set_mem8(uint32_t linear, uint8_t v) {
  linear &= 0xFFFFF;
  if (linear >= 0xA0000 && linear < 0xB0000) return vwrite(uint16_t(linear - 0xA0000), v);
  ++activity_;
  mem_[linear] = v;
}

FarAddr Machine::vector(uint8_t n) {
  const uint32_t a = uint32_t(n) * 4;
  return FarAddr{uint16_t(mem_[a + 2] | mem_[a + 3] << 8), uint16_t(mem_[a] | mem_[a + 1] << 8)};
}

void Machine::set_vector(uint8_t n, FarAddr v) {
  const uint32_t a = uint32_t(n) * 4;
  mem_[a] = v.off & 0xFF;
  mem_[a + 1] = v.off >> 8;
  mem_[a + 2] = v.seg & 0xFF;
  mem_[a + 3] = v.seg >> 8;
}

FarAddr Machine::register_at(FarAddr a, Routine r) {
  routines_[a.linear()] = std::move(r);
  return a;
}

FarAddr Machine::register_routine(Routine r) {
  const FarAddr a{kProgramCodeSeg, next_routine_off_};
  next_routine_off_ = uint16_t(next_routine_off_ + 0x10);
  return register_at(a, std::move(r));
}

void Machine::call_far(FarAddr a, Regs& r) {
  auto it = routines_.find(a.linear());
  if (it == routines_.end()) {
    char b[64];
    std::snprintf(b, sizeof b, "far call to %04X:%04X, where no routine is", a.seg, a.off);
    throw MachineFault{b};
  }
  // Copy: the routine may replace itself (a handler that uninstalls).
  Routine fn = it->second;
  fn(r);
}

void Machine::interrupt(uint8_t n, Regs& r) {
  const bool saved = if_;
  if_ = false;
  call_far(vector(n), r);
  if_ = saved;
}

// ---------------------------------------------------------------------------------------
// Ports

void Machine::charge_port() {
  if (clock_.is_virtual()) acc_ += cfg_.profile.port_ns;
  sync();
}

void Machine::out8(uint16_t port, uint8_t v) {
  charge_port();
  ++activity_;
  if (on_port_write) on_port_write(port, v);
  switch (port) {
    case 0x20:
      if (v == 0x20) {  // non-specific end of interrupt: the highest priority in service
        for (int i = 0; i < 8; ++i)
          if (pic_isr_ & (1 << i)) {
            pic_isr_ &= uint8_t(~(1 << i));
            break;
          }
      } else if ((v & 0xF8) == 0x60) {
        pic_isr_ &= uint8_t(~(1 << (v & 7)));
      }
      return;
    case 0x21: pic_imr_ = v; return;
    case 0x43:
      if ((v >> 6) == 0 && ((v >> 4) & 3) != 0) {
        pit_mode_ = v;
        pit_have_low_ = false;
      }
      return;
    case 0x40: {
      const uint8_t access = (pit_mode_ >> 4) & 3;
      if (access == 3 && !pit_have_low_) {
        pit_low_ = v;
        pit_have_low_ = true;
        return;
      }
      pit_have_low_ = false;
      const uint16_t d = access == 3 ? uint16_t(pit_low_ | (v << 8))
                         : access == 1 ? v : uint16_t(v << 8);
      pit_program(d);
      return;
    }
    default: break;
  }
  if (port >= 0x3B0 && port <= 0x3DF) {
    wait_for_shown_page(port, v);
    const bool chained = vga_.chain4();
    vga_.out(port, v);
    if (chained && !vga_.chain4())
      trace_.event(now_ns(), song_units(), "mode", ",\"kind\":\"unchained\"");
    if (vga_.take_timing_changed()) {
      vga_.frame_origin_ps = now_ns() * 1000;
      next_retrace_ns_ = (vga_.next_retrace_start(now_ns() * 1000 + 1) + 999) / 1000;
      recompute_limit();
    }
  }
}

uint8_t Machine::in8(uint16_t port) {
  charge_port();
  switch (port) {
    case 0x20: return pic_irr_;
    case 0x21: return pic_imr_;
    case 0x60: return port60_;
    case 0x64: return 0x14;
    case 0x61: return 0x00;
    case 0x40: {
      const uint64_t clocks = uint64_t((unsigned __int128)(now_ns() - pit_base_ns_) * kPitHz /
                                       1000000000ull);
      return uint8_t(pit_div_ - clocks % pit_div_);
    }
    default: break;
  }
  if (port == 0x3DA || port == 0x3BA) poll_point();
  uint8_t v = 0xFF;
  if (port >= 0x3B0 && port <= 0x3DF) vga_.in(port, v, now_ns() * 1000);
  return v;
}

// A new display start after a newly drawn page, while the previous one has not been shown
// yet, waits for the retrace that shows it. Without this a host far faster than the VGA
// would draw pages no screen ever shows, and scenes that move by a step per frame would
// race. The two writes of one start address, with nothing drawn between them, never wait.
void Machine::wait_for_shown_page(uint16_t port, uint8_t v) {
  if (port != 0x3D5 && port != 0x3B5) return;
  const uint8_t idx = vga_.crtc_index();
  if ((idx != 0x0C && idx != 0x0D) || vga_.crtc(idx) == v) return;
  const bool drawn = vmem_writes_ != vmem_at_flip_;
  vmem_at_flip_ = vmem_writes_;
  if (!drawn || irq_depth_ > 0) return;
  const uint64_t shown = frames_;
  while (vga_.crtc_start() != vga_.latched_start() && frames_ == shown && !end_thrown_ &&
         !end_.load())
    advance_to(next_retrace_ns_);
}

// ---------------------------------------------------------------------------------------
// Time and events

void Machine::pit_program(uint16_t d) {
  pit_div_ = d ? d : 65536;
  pit_base_ns_ = now_ns();
  pit_count_ = 0;
  recompute_limit();
}

uint64_t Machine::next_tick_time() const {
  const unsigned __int128 k = pit_count_ + 1;
  return pit_base_ns_ + uint64_t(k * pit_div_ * 1000000000ull / kPitHz);
}

uint64_t Machine::next_event_time() const {
  uint64_t t = std::min(next_tick_time(), next_retrace_ns_);
  if (!key_schedule_.empty()) t = std::min(t, key_schedule_.begin()->first);
  return t;
}

void Machine::recompute_limit() {
  if (clock_.is_virtual())
    limit_ = next_event_time();
  else
    limit_ = acc_ + kRealSyncEvery;
}

void Machine::raise_irq(int irq, uint64_t te) {
  if (irq == 0) pending_ticks_.push_back(te);
  pic_irr_ |= uint8_t(1 << irq);
  irq_time_ = te;
}

void Machine::deliver_irqs() {
  while (if_) {
    int irq = -1;
    for (int i = 0; i < 2; ++i) {
      const uint8_t bit = uint8_t(1 << i);
      if (pic_isr_ & ((bit << 1) - 1)) break;  // this or a higher priority is in service
      if ((pic_irr_ & bit) && !(pic_imr_ & bit)) {
        irq = i;
        break;
      }
    }
    if (irq < 0) return;
    uint64_t te = irq_time_;
    if (irq == 0) {
      te = pending_ticks_.front();
      pending_ticks_.pop_front();
      if (pending_ticks_.empty()) pic_irr_ &= uint8_t(~1);
    } else {
      pic_irr_ &= uint8_t(~(1 << irq));
    }
    pic_isr_ |= uint8_t(1 << irq);
    ++activity_;
    // The handler sees the machine time at which its interrupt came due.
    const bool virt = clock_.is_virtual();
    const uint64_t saved = virt ? acc_ : t_;
    if (virt)
      acc_ = te;
    else
      t_ = te;
    if_ = false;
    ++irq_depth_;
    Regs r;
    try {
      call_far(vector(uint8_t(8 + irq)), r);
    } catch (...) {
      --irq_depth_;
      if_ = true;
      if (virt) acc_ = saved + (acc_ - te); else t_ = saved;
      throw;
    }
    --irq_depth_;
    if_ = true;
    if (virt)
      acc_ = saved + (acc_ - te);
    else
      t_ = saved;
    if (irq == 0) release_song_keys(te);
  }
}

// The tick handler has moved the song clock on: scripted keys now due go to the keyboard
// controller from the tick's own time, one byte per gap, after bytes already waiting.
void Machine::release_song_keys(uint64_t te) {
  if (song_keys_.empty()) return;
  const std::optional<int64_t> song = song_units();
  if (!song || song_keys_.begin()->first > *song) return;
  uint64_t at = te;
  if (!key_schedule_.empty()) at = std::max(at, key_schedule_.rbegin()->first + kKeyGapNs);
  while (!song_keys_.empty() && song_keys_.begin()->first <= *song) {
    key_schedule_.emplace(at, song_keys_.begin()->second);
    song_keys_.erase(song_keys_.begin());
    at += kKeyGapNs;
  }
  recompute_limit();
}

void Machine::handle_event(uint64_t te) {
  ++activity_;
  const bool virt = clock_.is_virtual();
  if (virt) acc_ = std::max(acc_, te); else t_ = std::max(t_, te);
  if (next_retrace_ns_ == te) {
    vga_.latch_start();
    const Picture p = vga_.compose();
    ++frames_;
    if (trace_.enabled()) {
      char b[96];
      std::snprintf(b, sizeof b, ",\"start\":%u,\"rows\":%d,\"lines\":%d,\"hash\":\"%016llx\"",
                    p.start, p.rows, p.lines, (unsigned long long)p.hash());
      trace_.event(te, song_units(), "frame", b);
    }
    if (on_frame) on_frame(p);
    next_retrace_ns_ = (vga_.next_retrace_start(te * 1000 + 1) + 999) / 1000;
    return;
  }
  if (next_tick_time() == te) {
    ++pit_count_;
    raise_irq(0, te);
    deliver_irqs();
    return;
  }
  if (!key_schedule_.empty() && key_schedule_.begin()->first == te) {
    const uint8_t b = key_schedule_.begin()->second;
    key_schedule_.erase(key_schedule_.begin());
    if ((pic_irr_ | pic_isr_) & 0x02) {  // the previous byte is not taken yet
      key_schedule_.emplace(te + kKeyGapNs, b);
      return;
    }
    port60_ = b;
    raise_irq(1, te);
    deliver_irqs();
  }
}

void Machine::sync() { sync_to(0); }

void Machine::sync_to(uint64_t real_target) {
  if (in_sync_) return;
  in_sync_ = true;
  const bool virt = clock_.is_virtual();
  if (paused_.load()) {
    std::unique_lock lk(wait_mu_);
    const uint64_t held = virt ? acc_ : clock_.host_ns();
    wait_cv_.wait(lk, [this] { return !paused_.load() || end_.load(); });
    if (!virt) clock_.rebase(held);
  }
  if (key_waiting_.load()) {
    std::lock_guard lk(key_mu_);
    uint64_t at = virt ? acc_ : std::max(t_, clock_.host_ns());
    if (!key_schedule_.empty()) at = std::max(at, key_schedule_.rbegin()->first + kKeyGapNs);
    for (uint8_t b : key_posted_) {
      key_schedule_.emplace(at, b);
      at += kKeyGapNs;
    }
    key_posted_.clear();
    key_waiting_ = false;
  }
  // A real-clock wait lands exactly on the time it waited for, even when the host woke up a
  // little late: a retrace lasts only two lines, and the program must see it.
  uint64_t now = virt ? acc_ : std::max(t_, real_target ? real_target : clock_.host_ns());
  try {
    for (;;) {
      const uint64_t te = next_event_time();
      if (te > now) break;
      handle_event(te);
      if (virt) now = std::max(now, acc_);
    }
  } catch (...) {
    in_sync_ = false;
    throw;
  }
  if (virt) acc_ = now; else t_ = now;
  recompute_limit();
  in_sync_ = false;
  check_end();
}

void Machine::sti() {
  if_ = true;
  if (in_sync_) return;
  in_sync_ = true;
  try {
    deliver_irqs();
  } catch (...) {
    in_sync_ = false;
    throw;
  }
  in_sync_ = false;
  sync();
}

std::atomic<bool> Machine::interrupt_flag{false};

void Machine::check_end() {
  if (interrupt_flag.load()) end_ = true;
  if (end_.load() && !end_thrown_ && irq_depth_ == 0 && !in_sync_) {
    end_thrown_ = true;
    throw RunEnded{};
  }
}

void Machine::advance_to(uint64_t target) {
  if (clock_.is_virtual()) {
    if (target > acc_) acc_ = target;
    sync();
    return;
  }
  {
    std::unique_lock lk(wait_mu_);
    if (wait_cv_.wait_until(lk, clock_.host_time_of(target), [this] {
          return end_.load() || paused_.load() || key_waiting_.load();
        })) {
      lk.unlock();
      sync();  // woken early by the host
      return;
    }
  }
  sync_to(target);
}

void Machine::poll_point() {
  sync();
  if (activity_ == last_poll_activity_ && irq_depth_ == 0) {
    const uint64_t now = now_ns();
    uint64_t target = next_event_time();
    const uint64_t status = (vga_.next_status_change(now * 1000) + 999) / 1000;
    target = std::min(target, status);
    if (target <= now) target = now + 1;
    advance_to(target);
  }
  last_poll_activity_ = activity_;
}

void Machine::song_clock_start(const volatile int32_t* ticks, uint32_t start) {
  song_ticks_ = ticks;
  song_start_ = start;
}

std::optional<int64_t> Machine::song_units() const {
  if (!song_ticks_) return std::nullopt;
  const double d = double(uint32_t(*song_ticks_)) - double(song_start_);
  return int64_t(std::trunc(d * vq::timebase::kUnitsPerTick));
}

// ---------------------------------------------------------------------------------------
// Host side

void Machine::post_key(uint8_t byte) {
  {
    std::lock_guard lk(key_mu_);
    key_posted_.push_back(byte);
    key_waiting_ = true;
  }
  wait_cv_.notify_all();
}

void Machine::schedule_key(uint64_t t_ns, uint8_t byte) {
  key_schedule_.emplace(t_ns, byte);
  recompute_limit();
}

void Machine::schedule_song_key(int64_t units, uint8_t byte) {
  song_keys_.emplace(units, byte);
}

void Machine::request_end() {
  end_ = true;
  wait_cv_.notify_all();
}

void Machine::set_paused(bool p) {
  paused_ = p;
  wait_cv_.notify_all();
}

void Machine::switch_to_real_clock() {
  if (!clock_.is_virtual()) return;
  t_ = acc_;
  clock_.rebase(t_);
  clock_.set_kind(ClockKind::Real);
  mem_cost_ = 1;
  acc_ = 0;
  recompute_limit();
}

}  // namespace pc
