#include "pc/board.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace pc {

namespace {
constexpr uint16_t kProgramCodeSeg = 0x1000;
}  // namespace

Board::Board(const MachineConfig& cfg)
    : cfg_(cfg),
      own_time_(cfg.seed),
      mem_(1 << 20, 0),
      sched_(cfg.time ? *cfg.time : own_time_, cfg.profile, pit_, kbc_),
      heap_(uint64_t(cfg.memory_kb) * 1024) {
  pic_.attach(bus_);
  pit_.attach(bus_);
  kbc_.attach(bus_);
  vga_.attach(bus_);
  vga_.set_text_memory(&mem_[0xB8000]);
  pit_.on_program = [this] { sched_.recompute_limit(); };
  vga_.hooks.before_crtc_write = [this](uint8_t index, uint8_t v) { before_crtc_write(index, v); };
  vga_.hooks.before_status_read = [this] {
    poll_point();
    return now_ns();
  };
  vga_.hooks.unchained = [this] { trace_.mode_unchained(stamp()); };
  vga_.hooks.timing_changed = [this] {
    vga_.frame_origin_ps = now_ns() * 1000;
    sched_.set_next_retrace((vga_.next_retrace_start(now_ns() * 1000 + 1) + 999) / 1000);
    sched_.recompute_limit();
  };
}

void Board::powered_on() {
  vga_.take_timing_changed();
  vga_.frame_origin_ps = 0;
  sched_.set_next_retrace((vga_.next_retrace_start(0) + 999) / 1000);
  sched_.recompute_limit();
}

Board::~Board() = default;

void Board::video_timing_changed() {
  settle();
  if (vga_.take_timing_changed()) vga_.hooks.timing_changed();
  sched_.recompute_limit();
}

// ---------------------------------------------------------------------------------------
// Memory, vectors, routines

uint8_t Board::mem8(uint32_t linear) {
  settle();
  linear &= 0xFFFFF;
  if (linear >= 0xA0000 && linear < 0xB0000) return vread(uint16_t(linear - 0xA0000));
  return mem_[linear];
}

void Board::set_mem8(uint32_t linear, uint8_t v) {
  settle();
  linear &= 0xFFFFF;
  if (linear >= 0xA0000 && linear < 0xB0000) return vwrite(uint16_t(linear - 0xA0000), v);
  ++activity_;
  mem_[linear] = v;
}

void Board::vwrite_then_grant(uint16_t off, uint8_t v) {
  vwrite(off, v);
  if (!sched_.in_sync() && handling_.empty()) grant_video_writes();
}

void Board::grant_video_writes_now() {
  settle();
  if (!sched_.in_sync() && handling_.empty()) grant_video_writes();
}

void Board::grant_video_writes() {
  detail::VideoFast f;
  bool chain4 = false;
  if (!vga_.memory().latch_free(f.words, f.planes, chain4)) return;
  if (!chain4)
    f.kind =
        f.planes == 0xFFFFFFFF ? detail::VideoFast::kAllPlanes : detail::VideoFast::kSomePlanes;
  else if (f.planes == 0xFFFFFFFF)
    f.kind = detail::VideoFast::kChain4;
  else
    return;
  // The byte that reaches the check point is the machine's.
  f.left = sched_.mem_runs_free(UINT32_MAX, 1);
  granted_ = f.left;
  detail::video_fast = f;
}

uint64_t Board::unsettled_bytes() const noexcept {
  return granted_ ? uint64_t(granted_ - detail::video_fast.left) : 0;
}

void Board::settle_video_writes() noexcept {
  const uint64_t used = unsettled_bytes();
  granted_ = 0;
  detail::video_fast.left = 0;
  sched_.charge_mem_bytes(uint32_t(used));
  flip_.drawn(used);
}

void Board::vwrite_at_check_point(uint16_t off, uint8_t v) {
  sync();
  flip_.drawn();
  vga_.write(off, v);
}

template <class One, class Bulk>
void Board::in_runs(uint64_t n, uint32_t cost, One one, Bulk bulk) {
  settle();
  for (uint64_t i = 0; i < n;) {
    const uint32_t k = sched_.mem_runs_free(uint32_t(std::min<uint64_t>(n - i, UINT32_MAX)), cost);
    if (k == 0) {
      one(i++);
      continue;
    }
    sched_.charge_mem_bytes(cost * k);
    flip_.drawn(k);
    bulk(i, k);
    i += k;
  }
}

// Offsets wrap within the 64 KiB window: 16-bit sums of the 32-bit ones give them.
void Board::vwrite_run(uint16_t off, const uint8_t* src, uint32_t n) {
  in_runs(
      n, 1, [&](uint64_t i) { vwrite(uint16_t(off + i), src[i]); },
      [&](uint64_t i, uint32_t k) { vga_.write_run(uint16_t(off + i), src + i, k); });
}

void Board::vwrite_strided(uint16_t off, uint16_t stride, const uint8_t* src, uint32_t n) {
  in_runs(
      n, 1, [&](uint64_t i) { vwrite(uint16_t(off + i * stride), src[i]); },
      [&](uint64_t i, uint32_t k) {
        vga_.write_strided(uint16_t(off + i * stride), stride, src + i, k);
      });
}

void Board::vwrite_columns(uint16_t off, uint16_t stride, const uint8_t* src, uint32_t width,
                           uint32_t height) {
  settle();
  if (stride < width || uint64_t(stride) * height > 65536) {
    // Some address comes twice: only the order itself gives the right bytes.
    for (uint32_t b = 0; b < width; ++b)
      for (uint32_t r = 0; r < height; ++r)
        vwrite(uint16_t(off + b + r * stride), src[r * width + b]);
    return;
  }
  // Every byte has its own address, so only what lies before a check point must match the
  // order by columns: the next k bytes are the rest of one column, whole columns, and the
  // head of another.
  auto at = [&](uint32_t b, uint32_t r) { return uint16_t(off + b + r * stride); };
  auto column = [&](uint32_t b, uint32_t r, uint32_t n) {
    for (; n; --n, ++r) vga_.write(at(b, r), src[r * width + b]);
  };
  in_runs(
      uint64_t(width) * height, 1,
      [&](uint64_t i) {
        const uint32_t b = uint32_t(i / height), r = uint32_t(i % height);
        vwrite(at(b, r), src[r * width + b]);
      },
      [&](uint64_t i, uint32_t k) {
        uint32_t col = uint32_t(i / height), row = uint32_t(i % height);
        if (row) {
          const uint32_t n = std::min(k, height - row);
          column(col, row, n);
          k -= n;
          ++col;
        }
        if (const uint32_t whole = k / height) {
          if (whole == width && stride == width) {
            vga_.write_run(off, src, width * height);  // all of it, and no gaps
          } else {
            for (uint32_t r = 0; r < height; ++r)
              vga_.write_run(at(col, r), src + r * width + col, whole);
          }
          col += whole;
          k -= whole * height;
        }
        if (k) column(col, 0, k);
      });
}

template <class Flush>
void Board::port_in_run(uint16_t port, uint8_t v, Flush&& flush) {
  if (sched_.port_free() && !on_port_write) {
    // What out8 does when its check point finds nothing due.
    sched_.charge_port();
    ++activity_;
    bus_.out(port, v, now_ns());
    return;
  }
  flush();
  out8(port, v);
}

void Board::put_plane_spans(uint16_t off, uint16_t stride, const uint32_t* src, uint32_t width,
                            uint32_t height, const PlaneSpan* spans, int count, int pending) {
  // Byte i of the column order is column i / height, row i % height. A span's columns in a
  // row change only at the rows where it starts and ends, so the rows fall into a few bands
  // with the same columns in each span, and a band's words go a rectangle at a time.
  constexpr int kMost = 2 * kPlaneSpans + 2;
  uint32_t rows[kMost] = {0, height};
  int nrows = 2;
  for (int j = 0; j < count; ++j) {
    rows[nrows++] = uint32_t(spans[j].from % height);
    rows[nrows++] = uint32_t(spans[j].to % height);
  }
  std::sort(rows, rows + nrows);
  VgaMemory& mem = vga_.memory();
  for (int b = 0; b + 1 < nrows; ++b) {
    const uint32_t r0 = rows[b], r1 = rows[b + 1];
    if (r0 == r1) continue;
    uint32_t lo[kPlaneSpans], hi[kPlaneSpans], cols[kMost] = {0, width};
    int ncols = 2;
    for (int j = 0; j < count; ++j) {
      // The first column whose row r0 is in the span, and the first past it.
      const auto first = [&](uint64_t i) {
        return std::min<uint64_t>(i / height + (r0 < i % height), width);
      };
      cols[ncols++] = lo[j] = uint32_t(first(spans[j].from));
      cols[ncols++] = hi[j] = uint32_t(first(spans[j].to));
    }
    std::sort(cols, cols + ncols);
    for (int c = 0; c + 1 < ncols; ++c) {
      const uint32_t c0 = cols[c], c1 = cols[c + 1];
      if (c0 == c1) continue;
      // Words only where a pending span is; the planes of the spans already in memory too,
      // which then hold what src has.
      uint32_t planes = 0, due = 0;
      for (int j = 0; j < count; ++j)
        if (lo[j] <= c0 && c0 < hi[j]) {
          planes |= spans[j].planes;
          if (j >= count - pending) due |= spans[j].planes;
        }
      if (!due) continue;
      if (c0 == 0 && c1 == width && stride == width) {  // whole rows, one after another
        mem.put_planes(uint16_t(off + r0 * stride), src + r0 * width, (r1 - r0) * width, planes);
        continue;
      }
      for (uint32_t r = r0; r < r1; ++r)
        mem.put_planes(uint16_t(off + r * stride + c0), src + r * width + c0, c1 - c0, planes);
    }
  }
}

void Board::vwrite_planes(uint16_t off, uint16_t stride, const uint32_t* src, uint32_t width,
                          uint32_t height, const uint8_t* masks, int passes) {
  settle();
  const uint64_t n = uint64_t(width) * height;
  auto at = [&](uint64_t i) {
    return uint16_t(off + uint32_t(i / height) + uint32_t(i % height) * stride);
  };
  auto byte = [&](uint8_t mask, uint64_t i) {
    const uint32_t w = src[(i % height) * width + i / height];
    return uint8_t(w >> (mask & 0x0F ? 8 * std::countr_zero(unsigned(mask & 0x0F)) : 0));
  };
  uint8_t seen = 0;
  bool merge = stride >= width && uint64_t(stride) * height <= 65536;
  for (int p = 0; p < passes; ++p) {
    merge = merge && !(masks[p] & seen & 0x0F);
    seen |= masks[p];
  }
  if (!merge) {
    // Some address or plane comes twice: only the order itself gives the right bytes.
    std::vector<uint8_t> bytes(n);
    for (int p = 0; p < passes; ++p) {
      out8(0x3C4, 2);
      out8(0x3C5, masks[p]);
      for (uint32_t r = 0; r < height; ++r)
        for (uint32_t b = 0; b < width; ++b) bytes[r * width + b] = byte(masks[p], b * height + r);
      vwrite_columns(off, stride, bytes.data(), width, height);
    }
    return;
  }
  // The spans of the column order whose bytes are charged: first those already in memory
  // (`done`, one a pass where they join), then those pending since the last check point.
  // While nothing but this call writes to video memory, the planes of the spans in memory
  // hold what src has, so where the spans cover every plane of a word it is a plain store.
  VgaMemory& mem = vga_.memory();
  PlaneSpan spans[kPlaneSpans];
  int done = 0, pending = 0;
  bool alone = true;
  uint64_t writes = mem.writes();
  auto remember = [&](const PlaneSpan& s) {
    if (done && spans[done - 1].planes == s.planes && spans[done - 1].to == s.from) {
      spans[done - 1].to = s.to;
      return;
    }
    if (done == kPlaneSpans) done = 0;  // no room: the later words merge instead
    spans[done++] = s;
  };
  auto flush = [&] {
    if (!pending) return;
    alone = alone && mem.writes() == writes;
    const int from = alone ? 0 : done;
    put_plane_spans(off, stride, src, width, height, spans + from, done + pending - from, pending);
    PlaneSpan now[kPlaneSpans];
    const int n_now = pending;
    std::copy(spans + done, spans + done + pending, now);
    pending = 0;
    if (!alone) done = 0;
    for (int j = 0; alone && j < n_now; ++j) remember(now[j]);
  };
  for (int p = 0; p < passes; ++p) {
    const uint8_t mask = masks[p];
    port_in_run(0x3C4, 2, flush);
    port_in_run(0x3C5, mask, flush);
    const uint32_t planes = VgaMemory::expand4(mask & 0x0F);
    for (uint64_t i = 0; i < n;) {
      uint32_t now_planes = 0;
      if (!mem.plain_planes(now_planes) || now_planes != planes) {
        // Something at a check point changed the write path: the rest of the pass as it is.
        flush();
        alone = false;
        for (; i < n; ++i) vwrite(at(i), byte(mask, i));
        break;
      }
      const uint32_t k = sched_.mem_runs_free(uint32_t(std::min<uint64_t>(n - i, UINT32_MAX)), 1);
      if (k == 0) {
        flush();
        writes = mem.writes() + 1;  // this byte's own
        vwrite(at(i), byte(mask, i));
        // In memory as a span of the pass if no handler wrote and the write path held.
        alone =
            alone && mem.writes() == writes && mem.plain_planes(now_planes) && now_planes == planes;
        if (alone && planes) remember({planes, i, i + 1});
        ++i;
        continue;
      }
      sched_.charge_mem_bytes(k);
      flip_.drawn(k);
      if (planes) {
        if (done + pending == kPlaneSpans) {
          flush();
          if (done == kPlaneSpans) done = 0;
        }
        spans[done + pending++] = {planes, i, i + k};
      }
      i += k;
    }
  }
  flush();
}

void Board::vwrite_rows(uint16_t off, uint16_t stride, const uint8_t* src, uint32_t width,
                        uint32_t height) {
  if (width == 1) return vwrite_strided(off, stride, src, height);
  auto at = [&](uint32_t r, uint32_t b) { return uint16_t(off + r * stride + b); };
  in_runs(
      uint64_t(width) * height, 1,
      [&](uint64_t i) { vwrite(at(uint32_t(i / width), uint32_t(i % width)), src[i]); },
      [&](uint64_t i, uint32_t k) {
        uint32_t row = uint32_t(i / width), col = uint32_t(i % width);
        while (k) {
          const uint32_t n = std::min(k, width - col);
          const uint8_t* from = src + uint64_t(row) * width + col;
          if (n < 16) {  // too short for the vector loops to pay for their call
            for (uint32_t j = 0; j < n; ++j) vga_.write(at(row, col + j), from[j]);
          } else {
            vga_.write_run(at(row, col), from, n);
          }
          k -= n;
          col = 0, ++row;
        }
      });
}

void Board::vwrite_rows_then_grant(uint16_t off, uint16_t stride, const uint8_t* src,
                                   uint32_t width, uint32_t height) {
  vwrite_rows(off, stride, src, width, height);
  if (!sched_.in_sync() && handling_.empty()) grant_video_writes();
}

void Board::vfill(uint16_t off, uint8_t v, uint32_t n) {
  in_runs(
      n, 1, [&](uint64_t i) { vwrite(uint16_t(off + i), v); },
      [&](uint64_t i, uint32_t k) { vga_.fill_run(uint16_t(off + i), v, k); });
}

// Each a read (loading the latches) and a write: two accesses.
void Board::vcopy(uint16_t src, uint16_t dst, uint32_t n) {
  in_runs(
      n, 2,
      [&](uint64_t i) {
        const uint8_t v = vread(uint16_t(src + i));
        vwrite(uint16_t(dst + i), v);
      },
      [&](uint64_t i, uint32_t k) { vga_.copy_run(uint16_t(src + i), uint16_t(dst + i), k); });
}

FarAddr Board::vector(uint8_t n) {
  const uint32_t a = uint32_t(n) * 4;
  return FarAddr{uint16_t(mem_[a + 2] | mem_[a + 3] << 8), uint16_t(mem_[a] | mem_[a + 1] << 8)};
}

void Board::set_vector(uint8_t n, FarAddr v) {
  const uint32_t a = uint32_t(n) * 4;
  mem_[a] = v.off & 0xFF;
  mem_[a + 1] = v.off >> 8;
  mem_[a + 2] = v.seg & 0xFF;
  mem_[a + 3] = v.seg >> 8;
}

FarAddr Board::register_at(FarAddr a, Routine r) {
  if (calling_ > 0)
    if (auto old = routines_.extract(a.linear())) retired_.push_back(std::move(old));
  routines_[a.linear()] = std::move(r);
  return a;
}

FarAddr Board::register_routine(Routine r) {
  const FarAddr a{kProgramCodeSeg, next_routine_off_};
  next_routine_off_ = uint16_t(next_routine_off_ + 0x10);
  return register_at(a, std::move(r));
}

void Board::call_far(FarAddr a, Regs& r) {
  settle();
  auto it = routines_.find(a.linear());
  if (it == routines_.end()) {
    char b[64];
    std::snprintf(b, sizeof b, "far call to %04X:%04X, where no routine is", a.seg, a.off);
    throw MachineFault{b};
  }
  const Routine& fn = it->second;  // stays put if it is replaced meanwhile (retired_)
  ++calling_;
  fn(r);
  if (--calling_ == 0 && !retired_.empty()) retired_.clear();
}

void Board::interrupt(uint8_t n, Regs& r) {
  const bool saved = if_;
  if_ = false;
  call_far(vector(n), r);
  if_ = saved;
}

// ---------------------------------------------------------------------------------------
// Ports

void Board::out8(uint16_t port, uint8_t v) {
  settle();
  sched_.charge_port();
  sync();
  ++activity_;
  if (on_port_write) on_port_write(port, v);
  bus_.out(port, v, now_ns());
}

uint8_t Board::in8(uint16_t port) {
  settle();
  sched_.charge_port();
  sync();
  return bus_.in(port, now_ns());
}

void Board::before_crtc_write(uint8_t index, uint8_t v) {
  if (index != 0x0C && index != 0x0D) return;
  if (!flip_.must_wait(index, vga_.crtc(index), v, !handling_.empty())) return;
  const uint64_t shown = frames_;
  while (vga_.crtc_start() != vga_.latched_start() && frames_ == shown && !end_thrown_ &&
         !end_.load()) {
    sched_.advance_to(sched_.next_retrace(), *this);
    check_end();
  }
}

// ---------------------------------------------------------------------------------------
// Events and interrupts

void Board::event(Scheduler::Event e, uint64_t te) {
  ++activity_;
  sched_.reach(te);
  switch (e) {
    case Scheduler::Event::Retrace:
      retrace(te);
      return;
    case Scheduler::Event::Tick:
      pit_.tick();
      pending_ticks_.push_back(te);
      pic_.raise(0);
      deliver_irqs();
      return;
    case Scheduler::Event::Key:
      if (kbc_.arrive(te, (pic_.irr() | pic_.isr()) & 0x02)) {
        key_time_ = te;
        pic_.raise(1);
        deliver_irqs();
      }
      return;
  }
}

// At the start of vertical retrace the VGA takes the start address and the picture is
// composed.
void Board::retrace(uint64_t te) {
  vga_.latch_start();
  ++frames_;
  const bool shown = on_frame && (!wants_picture || wants_picture());
  if (shown || trace_.enabled()) {
    vga_.compose_into(picture_);
    const Picture& p = picture_;
    if (trace_.enabled()) trace_.frame({te, song_units()}, p.start, p.rows, p.lines, p.hash());
    if (shown) on_frame(p);
  }
  if (on_retrace) on_retrace();
  sched_.set_next_retrace((vga_.next_retrace_start(te * 1000 + 1) + 999) / 1000);
}

void Board::deliver_irqs() {
  while (if_) {
    const int irq = pic_.next();
    if (irq < 0) return;
    uint64_t te = key_time_;
    pic_.lower(irq);
    if (irq == 0) {
      te = pending_ticks_.front();
      pending_ticks_.pop_front();
      if (!pending_ticks_.empty()) pic_.raise(0);
    }
    pic_.begin(irq);
    ++activity_;
    // The handler sees the machine time at which its interrupt came due.
    handling_.push_back({sched_.enter_handler(te), te});
    if_ = false;
    Regs r;
    call_far(vector(uint8_t(8 + irq)), r);
    if_ = true;
    sched_.leave_handler(handling_.back().saved, te);
    handling_.pop_back();
    if (irq == 0) {
      if (auto song = song_units(); song && kbc_.release_song(*song, te)) sched_.recompute_limit();
    }
  }
}

void Board::unwound() {
  sched_.unwound();
  if (handling_.empty()) return;
  for (auto h = handling_.rbegin(); h != handling_.rend(); ++h)
    sched_.leave_handler(h->saved, h->te);
  handling_.clear();
  if_ = true;  // as the outermost handler found it
}

void Board::sync() {
  settle();
  sched_.sync(*this);
  check_end();
}

void Board::sti() {
  settle();
  if_ = true;
  if (sched_.in_sync()) return;
  sched_.exclusive([this] { deliver_irqs(); });
  sync();
}

void Board::check_end() {
  if (end_.load() && !end_thrown_ && handling_.empty() && !sched_.in_sync()) {
    end_thrown_ = true;
    throw RunEnded{};
  }
}

void Board::poll_point() {
  settle();
  sync();
  // Activity: the events, accesses and writes counted, and every byte drawn.
  const uint64_t activity = activity_ + flip_.drawn_bytes();
  if (activity == last_poll_activity_ && handling_.empty()) {
    const uint64_t now = now_ns();
    uint64_t target = sched_.next_event_time();
    const uint64_t status = (vga_.next_status_change(now * 1000) + 999) / 1000;
    target = std::min(target, status);
    if (target <= now) target = now + 1;
    sched_.advance_to(target, *this);
    check_end();
  }
  last_poll_activity_ = activity_ + flip_.drawn_bytes();
}

bool Board::poll_point_quiet() noexcept {
  settle();
  if (!sched_.in_sync() && !sched_.sync_if_nothing_due()) return false;
  if (end_.load() && !end_thrown_ && handling_.empty() && !sched_.in_sync()) return false;
  const uint64_t activity = activity_ + flip_.drawn_bytes();
  if (activity == last_poll_activity_ && handling_.empty()) {
    // Most skips of a clock read in a loop stop at an edge of the picture, with no event.
    if (sched_.in_sync()) return false;
    const uint64_t now = now_ns(), next = sched_.next_event_time();
    uint64_t target = std::min(next, (vga_.next_status_change(now * 1000) + 999) / 1000);
    if (target <= now) target = now + 1;
    if (target >= next) return false;
    sched_.skip_short_of_events(target);
  }
  last_poll_activity_ = activity;
  return true;
}

// ---------------------------------------------------------------------------------------
// Host side

void Board::post_key(uint8_t byte) {
  settle();
  kbc_.post(now_ns(), byte);
  sched_.recompute_limit();
}

void Board::schedule_key(uint64_t t_ns, uint8_t byte) {
  settle();
  kbc_.schedule(t_ns, byte);
  sched_.recompute_limit();
}

void Board::schedule_song_key(int64_t units, uint8_t byte) {
  kbc_.schedule_song(units, byte);
}

}  // namespace pc
