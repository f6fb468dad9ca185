// The emulated PC: memory, interrupt vectors with registered routines, timer chip, interrupt
// controller, keyboard controller, VGA, firmware and DOS services, and the check points at
// which machine time is brought up to date and due events are delivered.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc/clock.h"
#include "pc/farheap.h"
#include "pc/pc.h"
#include "pc/trace.h"
#include "pc/vga.h"

namespace pc {

// Thrown at a check point when the run is ended from outside (window closed, time limit).
struct RunEnded {};
// Thrown by DOS exit; carries the program's exit status.
struct ProgramExit {
  int status;
};
// A fault of the emulated machine (a call to an address with no routine behind it).
struct MachineFault {
  std::string what;
};

struct MachineConfig {
  ClockKind clock = ClockKind::Virtual;
  Profile profile = profile_by_name("vlb");
  uint32_t memory_kb = 600;
  uint32_t seed = 0;
  bool midi_driver = true;
  std::string data_dir = ".";
};

// Something that wants each byte sent to the resident MIDI driver, stamped with machine time.
struct MidiSink {
  virtual ~MidiSink() = default;
  virtual void midi_call(uint64_t t_ns, const Regs& r) = 0;
};

class Machine {
 public:
  explicit Machine(const MachineConfig& cfg);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return cfg_; }

  // --- program side ----------------------------------------------------------------
  void out8(uint16_t port, uint8_t v);
  uint8_t in8(uint16_t port);
  uint8_t mem8(uint32_t linear);
  void set_mem8(uint32_t linear, uint8_t v);

  uint8_t vread(uint16_t off) {
    charge_mem();
    return vga_.read(off);
  }
  void vwrite(uint16_t off, uint8_t v) {
    charge_mem();
    ++activity_;
    ++vmem_writes_;
    vga_.write(off, v);
  }

  void cli() { if_ = false; }
  void sti();
  bool interrupts_enabled() const { return if_; }

  FarAddr register_routine(Routine r);
  FarAddr register_at(FarAddr a, Routine r);
  void call_far(FarAddr a, Regs& r);
  void interrupt(uint8_t n, Regs& r);  // software interrupt
  FarAddr vector(uint8_t n);
  void set_vector(uint8_t n, FarAddr a);  // raw, without a DOS call

  void set_mode(uint8_t mode);
  [[noreturn]] void exit(int status);
  void print(std::string_view s);
  std::FILE* open_data(const char* name);
  DataFileInfo query_data(const char* name, size_t head_bytes);

  FarHeap& heap() { return heap_; }
  void (*new_handler)() = nullptr;

  uint32_t time_of_day();
  void poll_point();  // a read that waits for something to change
  void idle() { poll_point(); }
  uint64_t now_ns() const { return clock_.is_virtual() ? acc_ : t_; }

  void song_clock_start(const volatile int32_t* ticks, uint32_t start);
  std::optional<int64_t> song_units() const;

  Trace& trace() { return trace_; }
  Vga& vga() { return vga_; }

  // --- host side (any thread unless said otherwise) ----------------------------------
  void post_key(uint8_t byte);  // one set-1 byte from the keyboard
  void request_end();
  // Set from a signal handler; seen at the next check point.
  static std::atomic<bool> interrupt_flag;
  bool end_requested() const { return end_.load(); }
  // The program's exit path has begun: an end request no longer unwinds it.
  void exit_path_started() { end_thrown_ = true; }
  void set_paused(bool p);
  bool paused() const { return paused_.load(); }
  void switch_to_real_clock();  // machine thread only
  bool clock_is_virtual() const { return clock_.is_virtual(); }

  // Called on the machine thread for every composed picture.
  std::function<void(const Picture&)> on_frame;
  // Called on the machine thread for program text.
  std::function<void(std::string_view)> on_text;
  MidiSink* midi = nullptr;
  // Tests: sees every port write, before the device does.
  std::function<void(uint16_t port, uint8_t v)> on_port_write;

  // Tests: inject a key byte at a machine time (virtual clock).
  void schedule_key(uint64_t t_ns, uint8_t byte);
  // A scripted key byte, sent at the tick that brings the song clock to `units`. Machine
  // thread, or before the run.
  void schedule_song_key(int64_t units, uint8_t byte);
  uint8_t pic_isr() const { return pic_isr_; }
  uint8_t pic_irr() const { return pic_irr_; }
  uint32_t pit_divisor() const { return pit_div_; }
  uint64_t frames_composed() const { return frames_; }
  int irq_depth() const { return irq_depth_; }

  // Brings time up to date and delivers what is due. Public for the firmware and tests.
  void sync();
  void sync_to(uint64_t real_target);  // real clock: bring time up to `real_target`, 0 = now

 private:
  void charge_mem() {
    acc_ += mem_cost_;
    if (acc_ >= limit_) sync();
  }
  void charge_port();
  void advance_to(uint64_t t);   // idle skip: virtual jumps, real sleeps
  uint64_t next_event_time() const;
  void handle_event(uint64_t te);
  void deliver_irqs();
  void release_song_keys(uint64_t te);
  void raise_irq(int irq, uint64_t te);
  void recompute_limit();
  void pit_program(uint16_t divisor);
  uint64_t next_tick_time() const;
  void install_firmware();
  void bios_int8(Regs&);
  void bios_int9(Regs&);
  void bios_int10(Regs&);
  void dos_int21(Regs&);
  void check_end();
  void wait_for_shown_page(uint16_t port, uint8_t v);
  int open_data_fd(const char* name);

  MachineConfig cfg_;
  Clock clock_;
  Vga vga_;
  FarHeap heap_;
  Trace trace_;
  std::vector<uint8_t> mem_;
  std::unordered_map<uint32_t, Routine> routines_;
  uint16_t next_routine_off_ = 0x0100;

  // Machine time: acc_ is the virtual time in ns (virtual clock) or an access counter.
  uint64_t acc_ = 0, limit_ = 0, mem_cost_ = 0;
  uint64_t t_ = 0;  // real clock: last synced machine time
  uint64_t activity_ = 0, last_poll_activity_ = ~0ull;
  uint64_t vmem_writes_ = 0, vmem_at_flip_ = 0;  // video bytes written, and at the last page flip
  bool in_sync_ = false;
  int irq_depth_ = 0;
  bool if_ = true;

  // Timer chip channel 0.
  uint32_t pit_div_ = 65536;
  uint64_t pit_base_ns_ = 0, pit_count_ = 0;
  uint8_t pit_mode_ = 0x36, pit_low_ = 0;
  bool pit_have_low_ = false;

  // Interrupt controller.
  uint8_t pic_irr_ = 0, pic_isr_ = 0, pic_imr_ = 0xFC;
  std::deque<uint64_t> pending_ticks_;  // ticks raised while IRQ 0 could not be taken
  uint64_t irq_time_ = 0;               // the time a delivered handler sees

  // VGA frames.
  uint64_t next_retrace_ns_ = 0;
  uint64_t frames_ = 0;

  // Keyboard controller.
  uint8_t port60_ = 0;
  std::multimap<uint64_t, uint8_t> key_schedule_;
  std::multimap<int64_t, uint8_t> song_keys_;  // by song clock units
  std::mutex key_mu_;
  std::deque<uint8_t> key_posted_;
  std::atomic<bool> key_waiting_{false};

  std::atomic<bool> end_{false}, paused_{false};
  bool end_thrown_ = false;  // the run unwinds once; its exit path then runs normally
  std::mutex wait_mu_;
  std::condition_variable wait_cv_;

  const volatile int32_t* song_ticks_ = nullptr;
  uint32_t song_start_ = 0;
  std::string text_line_;
};

}  // namespace pc
