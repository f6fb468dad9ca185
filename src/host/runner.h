// The show's run, the same for every host: the clocks and the switch from the virtual clock to
// the real one where a fast start ends (--start), the end (--quit-after), shots and pictures,
// the scripted keys, scene steps and seeks, the progress bar, the statistics and the end's
// messages, over one pc::Computer at a time. A host hands it only what differs: its real
// clock, and a Stage for its pictures, sound, text and input.
//
// A seek (a scene step, a place, a replay) ends the machine out of sight and unheard, powers
// on another and runs the program again on the virtual clock up to the place, where the
// chosen clock goes on: what follows is what a fresh run with --start there shows.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "host/options.h"
#include "host/paced.h"
#include "host/progress.h"
#include "host/scenes.h"
#include "host/script.h"
#include "host/stats.h"
#include "pc/computer.h"

namespace host {

// What a viewer asks of a run: a place, a scene further or back, or the program again.
struct Request {
  enum Kind { kPlace, kStep, kReplay } kind = kPlace;
  ShowPlace place;  // kPlace
  int step = 0;     // kStep: +1 the next scene, -1 the previous
};
// A scene's name, song seconds, "+1", "-1" or "replay"; nothing for anything else.
std::optional<Request> parse_request(const std::string& s);

// Where a run on its way may be kept: at the begin of scene `scene` (`begins`), or at a
// retrace after it (-1: before the first), at song time `seconds` (0 before the song clock).
struct KeptAt {
  int scene = -1;
  bool begins = false;
  double seconds = 0;
};

// A host's side of a run. Every call is on the machine thread.
class Stage {
 public:
  virtual ~Stage() = default;

  // Whether the host shows pictures (a window, a page, a recording).
  virtual bool shows() const { return false; }
  // A picture shown at machine time `t_ns`: from where the chosen clock goes on, never on
  // the way there.
  virtual void picture(const pc::Picture&, uint64_t /*t_ns*/) {}
  // Every call of the resident MIDI driver (also on the way: it sets up the channels), but
  // those of a machine ending for a seek.
  virtual void midi(uint64_t /*t_ns*/, const pc::MidiCall&) {}
  // The run is seen and heard from machine time `t_ns` on (a fast start or a seek arrived).
  virtual void begin(uint64_t /*t_ns*/) {}
  // A seek starts at `t_ns`: all sound stops, and nothing is heard until begin().
  virtual void mute(uint64_t /*t_ns*/) {}
  // The program's text, and the host's own lines (without their newline).
  virtual void text(std::string_view s);
  virtual void error_text(std::string_view s);
  virtual void say(const std::string& line);  // default: "velvetquarry: LINE" on stderr

  // At each retrace, after the run's own rules: the host's input, pace and pause. Returns
  // what the viewer asked for meanwhile.
  virtual std::optional<Request> retrace(pc::Computer&) { return std::nullopt; }
  // A write to one of the host's outputs has failed: the run ends.
  virtual bool failed() { return false; }
  // A scene begins or ends (also on the way to a place).
  virtual void scene(const std::string& /*name*/, bool /*begin*/) {}
  // The run is on its way to `label` ("zoom", "95.5", "replay"), or has arrived (nullopt).
  virtual void seeking(const std::optional<std::string>& /*label*/) {}
  // The machine that runs from now on (nullptr between two).
  virtual void machine(pc::Computer*) {}
  // The host has stopped the run from outside (a signal): nothing starts it again.
  virtual bool stopped() const { return false; }
  // The program has ended at machine time `t_ns` (`natural`: it came to its end): the
  // host's outputs are finished; 2 when one could not be written (said), else 0.
  virtual int finish(uint64_t /*t_ns*/, bool /*natural*/) { return 0; }
  // A run on its way that is still the virtual clock's from power-on (unseen, no key of the
  // host's taken) is where every fresh run is at each scene's first begin, and at a retrace
  // every kKeepEveryS of song time after: the host may keep the whole run there. Returns where
  // a later seek took the run back here to go, else nothing.
  virtual std::optional<ShowPlace> keep(const KeptAt& /*at*/) { return std::nullopt; }
  // A seek to `to` is about to power on a machine afresh: a host that kept a run on its way
  // may take the run back to a scene's begin kept before `to` instead; then this does not
  // return, and that run's keep() returns `to`.
  virtual void take_back(const ShowPlace& /*to*/) {}
  // After a run the program ended itself: the screen it left, which stays shown.
  virtual void end_screen(const pc::Picture&) {}
  // Then, with the run's exit status: a request to go on with, or nothing to end the run.
  virtual std::optional<Request> ended(int /*status*/, bool /*natural*/) { return std::nullopt; }
};

class Runner {
 public:
  struct Setup {
    pc::MachineConfig machine;  // where its time comes from is the runner's to set
    pc::Program program = nullptr;
    PacedClock* real = nullptr;  // the chosen clock when real; nullptr: the virtual clock
    bool progress = false;       // a progress bar on standard error
    // Before the viewer asks for anything (a page's start screen) the run goes unseen from
    // power-on toward the show's end, where the host may keep it; nothing is said of it, and
    // the first request goes on from it as a seek.
    bool ahead = false;
  };
  // `o` and `stage` must outlive the runner.
  Runner(const Options& o, const Setup& setup, Stage& stage);
  ~Runner();

  // Powers on the first machine and opens the trace, before the host opens outputs of its
  // own: false, said, when the trace cannot be written. run() does it when not yet done.
  bool prepare();
  // Runs the show on the calling thread to its end; the exit status: the program's, or 2
  // for a host error.
  int run();
  // Any thread: the host ends the run (its window closed); no seek starts it again.
  void end();

  // On the real clock, a shown run holds the machine (its clock stopped: nothing of the show
  // is lost) as each line the program prints before its first scene comes: there reading the
  // song and loading its instruments take no machine time, where on the PC the lines stood a
  // moment. Long enough to read a short line, and never more than a second a run.
  static constexpr uint64_t kLineStandNs = 450'000'000;
  static constexpr uint64_t kMostStandNs = 900'000'000;
  // A long scene is kept within too, so that a seek into it runs no more than this far.
  static constexpr double kKeepEveryS = 20;

 private:
  struct Sinks;
  void power_on();
  bool closed();
  // The machine's events.
  bool wants_picture();
  void picture(const pc::Picture& p);
  void retrace();
  void scene(std::string_view name, bool begin);
  void text(std::string_view s);
  void stand(uint64_t ns);
  // The chosen clock goes on from here.
  void go();
  void seek(const Request& r);
  // The run on its way goes to `to` instead.
  void aim(const ShowPlace& to);
  bool keepable() const;
  void keep(const KeptAt& at);
  int finish(const pc::Computer::Result& r);
  double song_or_zero() const;

  const Options& o_;
  Setup setup_;
  Stage& stage_;
  std::unique_ptr<Sinks> sinks_;
  pc::VirtualTime virtual_;
  Shots shots_;
  Stats stats_;
  std::unique_ptr<Progress> progress_;

  std::mutex mu_;  // computer_ (written on the machine thread), closed_
  std::unique_ptr<pc::Computer> computer_;
  bool closed_ = false;

  std::optional<ShowPlace> target_;  // where the run goes on the virtual clock before it is seen
  bool started_ = false;             // the chosen clock goes on: seen and heard
  bool sought_ = false;              // target_ is a seek's (not --start)
  bool ahead_ = false;               // on its way ahead of the viewer's first request
  bool arriving_ = false;            // a seek said, its arrival not yet
  bool restart_ = false;             // this machine ends for a seek
  int heading_ = -1;                 // the scene a step goes to, until it is reached
  int scene_ = -1;                   // the scene begun last
  int furthest_ = -1;                // the furthest scene begun on this machine
  bool again_ = false;               // a scene has begun again on it (-LOOP)
  double kept_at_ = 0;               // the song time of the last place it could be kept
  bool traced_ = false;              // the trace's machine has run
  int trace_error_ = 0;              // the first machine's trace could not be finished (errno)
  int host_status_ = 0;
  uint64_t stood_ns_ = 0;  // how long lines have stood this run (a replay's stand no more)
};

}  // namespace host
