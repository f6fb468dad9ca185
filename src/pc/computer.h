// The emulated PC as a host sees it, and all a host may do with it: power it on with a
// configuration, hand it its sinks, run a program on it, steer that run, and read a few
// figures. A host (the window, a browser page, a tool) includes this header and those it
// brings (the configuration, profiles, time sources, the MIDI call, the picture), and of the
// program `main/program.h` (its entry, and its reading of its switches) and
// `main/datafiles.h` (the files it reads); nothing else of the machine or the program.
//
// Threads: run() makes the calling thread the machine thread until it returns. The sinks are
// called on that thread, inside run(). Calls marked "machine thread" may be made from a sink
// or while nothing runs; request_end() and end_requested() from any thread. One computer is
// one power-on: to start again (a scene jump, a new run) make a new one. Machines keep no
// state outside themselves and their thread, but the program's own variables are
// process-wide: one program runs at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/config.h"
#include "pc/midicall.h"
#include "pc/picture.h"

namespace pc {

class Machine;

// What the machine hands its host. Each default does nothing (wants_picture(): every
// picture), except text() and error_text(), which write to standard output and error.
class HostSinks {
 public:
  virtual ~HostSinks() = default;
  // At each start of vertical retrace: whether its picture is wanted. Composing takes host
  // time only, never machine time; the trace gets its pictures either way.
  virtual bool wants_picture() { return true; }
  // A composed picture, valid during the call only.
  virtual void picture(const Picture&) {}
  // At each retrace, after picture() (composed or not): where a host polls its input, paces
  // or pauses, and ends the run.
  virtual void retrace() {}
  // Each call of the resident MIDI driver, at machine time `t_ns`.
  virtual void midi(uint64_t /*t_ns*/, const MidiCall&) {}
  // The program's text on standard output, in pieces as it writes them.
  virtual void text(std::string_view s);
  // The same on its standard error.
  virtual void error_text(std::string_view s);
  // Where one of the program's scenes begins (`begin`) or ends: the trace's `scene` events.
  virtual void scene(std::string_view /*name*/, bool /*begin*/) {}
};

// A program to run: the program's own entry, handed the machine powered on for it and the
// switches of its command line; returns its exit status.
using Program = int (*)(Machine& m, const std::vector<std::string>& args);

class Computer {
 public:
  // Powers on. `sinks` must outlive the computer; cfg.time, when given, too.
  Computer(const MachineConfig& cfg, HostSinks& sinks);
  ~Computer();
  Computer(const Computer&) = delete;
  Computer& operator=(const Computer&) = delete;

  // --- before the run -----------------------------------------------------------------
  // Writes the trace (JSON lines) to `path`; false when it cannot be opened.
  bool trace_to(const std::string& path);
  // A key byte (set 1) at the tick that brings the song clock to `units`; on the virtual
  // clock that tick is the same every run. Machine thread.
  void schedule_song_key(int64_t units, uint8_t byte);

  // --- the run ------------------------------------------------------------------------
  struct Result {
    int status = 0;     // the program's exit status; 2 after a machine fault
    std::string fault;  // what the fault was, or empty
  };
  // Runs `program` to its end on the calling thread: its exit, or its exit path after an
  // end request. Once per computer.
  Result run(Program program, const std::vector<std::string>& args);

  // --- steering (machine thread) ------------------------------------------------------
  // A key byte (set 1), typed now; none while dropped.
  void post_key(uint8_t byte);
  // From now on post_key() drops its bytes (`drop`) or types them again.
  void drop_keys(bool drop) { drop_keys_ = drop; }
  // Machine time comes from `t` from now on (the virtual clock up to a start, then the real
  // one). `t` must outlive the computer.
  void set_time_source(TimeSource& t);

  // --- ending (any thread) ------------------------------------------------------------
  // The run ends at its next check point outside an interrupt handler; the program's exit
  // path still runs. A wait of a paced clock is the clock's to cut short.
  void request_end();
  bool end_requested() const;

  // --- queries (machine thread) -------------------------------------------------------
  // Machine time, in nanoseconds since power-on.
  uint64_t now_ns() const;
  // The song clock in the program's units (1000 a second of song time), once it has started.
  std::optional<int64_t> song_units() const;
  // The length of one frame as the VGA's timing registers now give it.
  uint64_t frame_period_ns() const;
  // A trace line could not be written (a full disk); nothing more is.
  bool trace_failed() const;
  // The errno of the trace's write that failed, or of its open (0: none).
  int trace_error() const;
  // What the screen shows from the next frame on, composed from the card as it stands (not
  // traced); after the run, the screen the program left, which stays shown.
  Picture screen() const;

  // --- after the run ------------------------------------------------------------------
  // Finishes the trace; false when it could not be written whole.
  bool finish_trace();

 private:
  struct Wiring;
  std::unique_ptr<Wiring> wiring_;
  std::unique_ptr<Machine> m_;
  bool drop_keys_ = false;
};

}  // namespace pc
