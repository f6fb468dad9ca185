// The emulated PC's board: conventional memory, interrupt vectors with registered routines,
// the devices on the port bus, and the check points at which machine time is brought up to
// date and due events are delivered. One thread runs it: the emulated CPU. The firmware runs
// on it (pc/machine.h puts the two together).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc/config.h"
#include "pc/farheap.h"
#include "pc/kbc.h"
#include "pc/pageflip.h"
#include "pc/pc.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/ports.h"
#include "pc/profile.h"
#include "pc/scheduler.h"
#include "pc/timesource.h"
#include "pc/trace.h"
#include "pc/vga.h"

namespace pc {

// A fault of the emulated machine (a call to an address with no routine behind it).
struct MachineFault {
  std::string what;
};

// Something that wants each call of the resident MIDI driver, stamped with machine time.
struct MidiSink {
  virtual ~MidiSink() = default;
  virtual void midi_call(uint64_t t_ns, const Regs& r) = 0;
};

class Board : private Scheduler::Sink {
 public:
  explicit Board(const MachineConfig& cfg);
  ~Board() override;
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  const MachineConfig& config() const { return cfg_; }

  // --- the CPU's accesses (each a check point) ---------------------------------------
  void out8(uint16_t port, uint8_t v);
  uint8_t in8(uint16_t port);
  uint8_t mem8(uint32_t linear);
  void set_mem8(uint32_t linear, uint8_t v);
  uint8_t vread(uint16_t off) {
    settle();
    if (sched_.charge_mem()) sync();
    return vga_.read(off);
  }
  void vwrite(uint16_t off, uint8_t v) {
    settle();
    // The check point out of line, so the common path saves no registers.
    if (sched_.charge_mem()) [[unlikely]]
      return vwrite_at_check_point(off, v);
    flip_.drawn();  // counts as activity too
    vga_.write(off, v);
  }
  // A byte write, after which the bytes up to the next check point may go without the
  // machine (pc::vwrite's inline path) as long as nothing else reaches it. Not inside an
  // interrupt handler or an event's handling, whose time is not the program's.
  void vwrite_then_grant(uint16_t off, uint8_t v);
  // The same grant with no write before it.
  void grant_video_writes_now();
  // Takes back what such writes used and charges it: each entry point does so first.
  void settle() {
    if (granted_) [[unlikely]]
      settle_video_writes();
  }
  // Runs of `n` accesses at off, off + 1, ... (wrapping within the window): the same costs,
  // counts and check points as that many single ones in order, so a due event still comes
  // between the same two bytes, but the bytes between check points go in one loop.
  void vwrite_run(uint16_t off, const uint8_t* src, uint32_t n);
  // The same down a column: off, off + stride, ...
  void vwrite_strided(uint16_t off, uint16_t stride, const uint8_t* src, uint32_t n);
  // Columns 0 to width - 1, one after another, column b at off + b, off + b + stride, ...
  // and its row r taken from src[r * width + b]: the same as a vwrite_strided of each column
  // in turn. Between check points the bytes go by rows, so a picture drawn by columns costs
  // no more host time than one drawn by rows.
  void vwrite_columns(uint16_t off, uint16_t stride, const uint8_t* src, uint32_t width,
                      uint32_t height);
  // Passes p = 0 .. passes - 1 in turn, each the map mask set to masks[p] (sequencer index
  // 2 through ports 3C4h and 3C5h) and then a vwrite_columns of width x height bytes from off
  // by stride, the byte of column b, row r being the byte of the lowest plane of masks[p]
  // (plane 0 for none) in src[r * width + b]. With disjoint masks, and the bytes of each pass
  // the same in all of its planes, whatever all passes write between the same two check
  // points goes in one store a word.
  void vwrite_planes(uint16_t off, uint16_t stride, const uint32_t* src, uint32_t width,
                     uint32_t height, const uint8_t* masks, int passes);
  // Rows 0 to height - 1, one after another, row r at off + r * stride, ... + width - 1 from
  // src[r * width ...]: the same as a vwrite_run of each row in turn, one call for them all.
  void vwrite_rows(uint16_t off, uint16_t stride, const uint8_t* src, uint32_t width,
                   uint32_t height);
  // The same, after which the bytes up to the next check point may go on the inline path,
  // as after vwrite_then_grant.
  void vwrite_rows_then_grant(uint16_t off, uint16_t stride, const uint8_t* src, uint32_t width,
                              uint32_t height);
  void vfill(uint16_t off, uint8_t v, uint32_t n);
  // Each a read of src + i (loading the latches), then a write of what it read to dst + i.
  void vcopy(uint16_t src, uint16_t dst, uint32_t n);

  void cli() { if_ = false; }
  void sti();
  bool interrupts_enabled() const { return if_; }

  // --- routines and vectors -----------------------------------------------------------
  FarAddr register_routine(Routine r);
  FarAddr register_at(FarAddr a, Routine r);
  void call_far(FarAddr a, Regs& r);
  void interrupt(uint8_t n, Regs& r);  // software interrupt
  FarAddr vector(uint8_t n);
  void set_vector(uint8_t n, FarAddr a);  // raw, without a DOS call

  // --- firmware and devices -----------------------------------------------------------
  // Conventional memory as the firmware sees it: no cost, no check point.
  uint8_t& ram(uint32_t linear) { return mem_[linear & 0xFFFFF]; }
  FarHeap& heap() { return heap_; }
  Trace& trace() { return trace_; }
  Vga& vga() { return vga_; }
  void (*new_handler)() = nullptr;
  // Something changed that a poll loop could be waiting for.
  void note_activity() { ++activity_; }
  // The VGA's timing registers may have changed: frames restart from now if they did.
  void video_timing_changed();

  // --- time ---------------------------------------------------------------------------
  uint64_t now_ns() const { return sched_.now() + sched_.mem_cost(unsettled_bytes()); }
  // The moment of an event, for the trace.
  Trace::Stamp stamp() const { return {now_ns(), song_units()}; }
  uint32_t time_of_day() { return sched_.time().time_of_day(now_ns()); }
  // A read that waits for something to change: nothing changed since the last one, so
  // time skips to the next event.
  void poll_point();
  // The same, when it can be made without a call that could unwind (nothing due, no end to
  // throw, no idle skip that reaches an event): true; false, having changed nothing
  // poll_point would not, when only poll_point will do.
  bool poll_point_quiet() noexcept;
  void idle() { poll_point(); }
  // Brings time up to date and delivers what is due.
  void sync();
  // From now on time comes from `t` (machine thread).
  void set_time_source(TimeSource& t) {
    settle();
    sched_.set_time_source(t);
  }

  // The song clock: scene units, or nothing before the program starts it.
  void song_clock_start(std::function<int64_t()> units) { song_units_ = std::move(units); }
  std::optional<int64_t> song_units() const {
    if (!song_units_) return std::nullopt;
    return song_units_();
  }

  // --- the host's side ----------------------------------------------------------------
  // A byte from the keyboard, typed now (machine thread).
  void post_key(uint8_t byte);
  // A byte at a machine time (machine thread, or before the run).
  void schedule_key(uint64_t t_ns, uint8_t byte);
  // A scripted key byte, sent at the tick that brings the song clock to `units`. Machine
  // thread, or before the run.
  void schedule_song_key(int64_t units, uint8_t byte);
  // Any thread: the run ends at the next check point outside an interrupt handler.
  void request_end() { end_ = true; }
  bool end_requested() const { return end_.load(); }
  // The program's exit path has begun: an end request no longer unwinds it.
  void exit_path_started() {
    unwound();
    end_thrown_ = true;
  }
  // A throw has left the program's code (its exit, the run's end, a fault), maybe out of an
  // interrupt handler: what the handling it cut short would have put back on its way out.
  // The throw itself passes no landing pad in the machine.
  void unwound();

  // Called on the machine thread for every composed picture. A picture is composed at a
  // retrace only when something takes it: the trace, or on_frame while wants_picture (unset:
  // always) says so.
  std::function<void(const Picture&)> on_frame;
  std::function<bool()> wants_picture;
  // Called on the machine thread at every retrace, after on_frame, picture or not.
  std::function<void()> on_retrace;
  // Called on the machine thread for program text, instead of standard output.
  std::function<void(std::string_view)> on_text;
  // The same for its standard error.
  std::function<void(std::string_view)> on_error_text;
  // Called on the machine thread where a scene begins or ends, with its trace event.
  std::function<void(std::string_view name, bool begin)> on_scene;
  MidiSink* midi = nullptr;
  // Tests: sees every port write, before the device does.
  std::function<void(uint16_t port, uint8_t v)> on_port_write;

  // Tests.
  uint8_t pic_isr() const { return pic_.isr(); }
  uint32_t pit_divisor() const { return pit_.divisor(); }
  uint64_t frames_composed() const { return frames_; }
  // Bytes written to video memory since power-on (benchmarks weigh a run against them).
  uint64_t video_bytes_written() const { return flip_.drawn_bytes() + unsettled_bytes(); }

 protected:
  // The firmware is in: frames start from power-on with the registers it left.
  void powered_on();

 private:
  void event(Scheduler::Event e, uint64_t te) override;
  [[gnu::noinline]] void vwrite_at_check_point(uint16_t off, uint8_t v);
  // The accesses 0 .. n - 1 of a run in order, `cost` memory accesses each: `one(i)` makes
  // access i as a single one (it brings a check point), `bulk(i, k)` the k from i on, which all
  // go before the next check point and are charged here.
  template <class One, class Bulk>
  void in_runs(uint64_t n, uint32_t cost, One one, Bulk bulk);
  // A port write inside a run whose bytes are not all in memory yet: when nothing comes due
  // at it, only its cost and the device; else `flush` first, and a check point.
  template <class Flush>
  void port_in_run(uint16_t port, uint8_t v, Flush&& flush);
  // The words of vwrite_planes that each span of the column order [from, to) gives its
  // planes: the last `pending` spans are written, with the planes of all spans over them.
  struct PlaneSpan {
    uint32_t planes;
    uint64_t from, to;
  };
  static constexpr int kPlaneSpans = 8;
  void put_plane_spans(uint16_t off, uint16_t stride, const uint32_t* src, uint32_t width,
                       uint32_t height, const PlaneSpan* spans, int count, int pending);
  void settle_video_writes() noexcept;
  void grant_video_writes();
  uint64_t unsettled_bytes() const noexcept;
  void retrace(uint64_t te);
  void deliver_irqs();
  void check_end();
  void before_crtc_write(uint8_t index, uint8_t v);

  MachineConfig cfg_;
  VirtualTime own_time_;
  std::vector<uint8_t> mem_;
  PortBus bus_;
  Pic pic_;
  Pit pit_;
  Kbc kbc_;
  Vga vga_;
  PageFlipRule flip_;
  Scheduler sched_;
  FarHeap heap_;
  Trace trace_;
  std::unordered_map<uint32_t, Routine> routines_;
  // A routine replaced while routines run: its node is kept, where it is, until none does (a
  // handler may uninstall itself). Calls then need no copy, whose destruction on the way out
  // of a throwing routine would cost each call a landing pad.
  std::vector<decltype(routines_)::node_type> retired_;
  int calling_ = 0;  // routines running; left raised by one that threw, which ends the run
  uint16_t next_routine_off_ = 0x0100;

  uint64_t activity_ = 0, last_poll_activity_ = ~0ull;
  // The interrupt handlers running, innermost last: the time each interrupted, and its own.
  struct Handling {
    uint64_t saved, te;
  };
  std::vector<Handling> handling_;
  int64_t granted_ = 0;  // byte writes handed out to the inline path, until settled
  bool if_ = true;
  std::deque<uint64_t> pending_ticks_;  // ticks raised while IRQ 0 could not be taken
  uint64_t key_time_ = 0;               // when the byte now at port 60h arrived
  uint64_t frames_ = 0;
  Picture picture_;  // the buffer each composed picture reuses

  std::atomic<bool> end_{false};
  bool end_thrown_ = false;  // the run unwinds once; its exit path then runs normally

  std::function<int64_t()> song_units_;
};

}  // namespace pc
