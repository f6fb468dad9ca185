#include "host/session.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "host/audio.h"
#include "host/ending.h"
#include "host/progress.h"
#include "host/realtime.h"
#include "host/record.h"
#include "host/script.h"
#include "host/stats.h"
#include "host/stdout.h"
#include "host/synth.h"
#include "host/window.h"
#include "machine/timeline.h"
#include "main/program.h"
#include "pc/computer.h"

namespace host {

namespace {

// The window's keys, pause, close and scene steps, handed to the machine on its own thread at
// each frame. A scene step starts the machine again, so the machine the keys go to changes.
class Controls : public WindowLink {
 public:
  explicit Controls(RealTime& clock) : clock_(clock) {}
  // Machine thread: the machine the window now steers (nullptr while it is replaced).
  void attach(pc::Computer* pc) {
    std::lock_guard lk(mu_);
    pc_ = pc;
    if (pc_ && closed_) pc_->request_end();
  }
  void key(uint8_t b) override {
    std::lock_guard lk(mu_);
    keys_.push_back(b);
  }
  void pause(bool p) override { clock_.set_paused(p); }
  void close() override {
    std::lock_guard lk(mu_);
    closed_ = true;
    if (pc_) pc_->request_end();
    clock_.release();
  }
  void scene_step(int step) override {
    std::lock_guard lk(mu_);
    steps_ += step;
  }
  std::string heading_for() override {
    std::lock_guard lk(mu_);
    return heading_for_;
  }
  // Machine thread.
  void set_heading_for(const std::string& scene) {
    std::lock_guard lk(mu_);
    heading_for_ = scene;
  }
  bool closed() {
    std::lock_guard lk(mu_);
    return closed_;
  }
  // Machine thread: the keys typed since the last call go in; returns the scene steps asked
  // for meanwhile.
  int deliver() {
    std::vector<uint8_t> keys;
    int steps;
    pc::Computer* pc;
    {
      std::lock_guard lk(mu_);
      keys.swap(keys_);
      steps = std::exchange(steps_, 0);
      pc = pc_;
    }
    if (pc)
      for (uint8_t b : keys) pc->post_key(b);
    clock_.hold_while_paused();
    return steps;
  }

 private:
  RealTime& clock_;
  std::mutex mu_;
  pc::Computer* pc_ = nullptr;
  std::vector<uint8_t> keys_;
  int steps_ = 0;
  bool closed_ = false;
  std::string heading_for_;
};

// The scene whose slot holds song second `s` (the last to begin at or before it), or -1
// before the first.
int scene_at(double s) {
  int at = -1;
  for (int i = 0; i < int(std::size(vq::timeline::kSlots)); ++i)
    if (vq::timeline::kSlots[i].begin / 1000.0 <= s + 1e-9) at = i;
  return at;
}

// The session's parts, as the machine's sinks.
struct Sinks : pc::HostSinks {
  std::function<bool()> wants;
  std::function<void(const pc::Picture&)> frame;
  std::function<void()> each_retrace;
  std::function<void()> before_text;
  Audio* audio = nullptr;

  bool wants_picture() override { return wants && wants(); }
  void picture(const pc::Picture& p) override {
    if (frame) frame(p);
  }
  void retrace() override {
    if (each_retrace) each_retrace();
  }
  void midi(uint64_t t_ns, const pc::MidiCall& c) override {
    if (audio) audio->midi_call(t_ns, c);
  }
  void text(std::string_view s) override {
    if (before_text) before_text();
    put_stdout(s);
  }
};

}  // namespace

int run_session(const Options& o) {
  // First: a signal during a blocking open or a long encode still ends the run.
  Ending ending;
  const bool real = o.real_clock.value_or(!o.headless && o.record.empty());
  // A fast start runs on the virtual clock up to its song time.
  RealTime real_time;
  pc::MachineConfig cfg = host::machine_config(o);
  pc::VirtualTime virtual_time(cfg.seed);
  cfg.time = (real && !o.start) ? static_cast<pc::TimeSource*>(&real_time) : &virtual_time;
  cfg.data_dir = data_folder(o);

  std::unique_ptr<Recorder> recorder;
  std::unique_ptr<Progress> progress;
  if (!o.record.empty()) {
    std::string err;
    recorder = Recorder::start(o.record, o.scale, o.record_fps, err);
    if (!recorder) {
      std::fprintf(stderr, "velvetquarry: %s\n", err.c_str());
      return 2;
    }
    const double show_end = vq::timeline::kShowEnd / 1000.0;
    progress = std::make_unique<Progress>(
        o.start.value_or(0.0), o.quit_after ? std::min(*o.quit_after, show_end) : show_end);
  }
  std::unique_ptr<Window> window;
  if (!o.headless && !recorder) {
    std::string err;
    window = Window::open(o.scale, o.fullscreen, err);
    if (!window) {
      std::fprintf(stderr,
                   "velvetquarry: no display (%s); use --headless to run without a window, or "
                   "--record FILE to write a video\n",
                   err.c_str());
      return 2;
    }
  }

  Sinks sinks;
  // The machine of this run; a scene step in the window powers on another in its place.
  auto machine = std::make_unique<pc::Computer>(cfg, sinks);
  pc::Computer* computer = machine.get();
  ending.watch(computer);
  struct Unwatch {
    Ending& e;
    ~Unwatch() { e.watch(nullptr); }
  } unwatch{ending};
  if (!o.trace.empty() && !computer->trace_to(o.trace)) {
    std::fprintf(stderr, "velvetquarry: cannot write the trace file %s (%s)\n", o.trace.c_str(),
                 std::strerror(errno));
    return 2;
  }
  // Sound: on the device in real time, or rendered in step with the virtual clock into the
  // WAV file and the recording.
  const std::string& wav = o.wav;
  std::unique_ptr<Audio> audio;
  if (window || !wav.empty() || recorder) {
    std::string err;
    audio = Audio::open({o.soundfont, wav, window && real, o.start.has_value(),
                         recorder ? recorder->take_sound_fd() : -1, program_loops(o.program_args)},
                        err);
    if (!audio) {
      std::fprintf(stderr, "velvetquarry: %s\n", err.c_str());
      return 2;
    }
    sinks.audio = audio.get();
    audio->follow_pause(&real_time);
  } else if (!o.soundfont.empty()) {
    // Nothing is heard in this run, but a SoundFont asked for by name must be one.
    std::string err;
    if (!looks_like_soundfont(o.soundfont, err)) {
      std::fprintf(stderr, "velvetquarry: %s\n", err.c_str());
      return 2;
    }
  }  // The program sounds its song only when asked: say so where it could have been heard.
  const bool could_sound = (audio && audio->has_device()) || !wav.empty() || recorder;
  if (could_sound && !program_plays_song(o.program_args) && !program_shows_speed(o.program_args))
    std::fprintf(stderr,
                 "velvetquarry: no music in this run: the program plays its song only with -GUS\n");

  schedule_keys(*computer, o.keys);

  int host_status = 0;
  Shots shots(o.shots);
  // Where the run goes fast on the virtual clock up to: --start, or the scene a step asked for.
  std::optional<double> start = o.start;
  bool started = !start.has_value();
  int heading_for = -1;  // the scene a step asked for, until it is reached
  bool restart = false;  // this machine ends for a scene step
  Controls controls(real_time);
  controls.attach(computer);
  Stats stats;
  const auto song_seconds = [&] { return host::song_seconds(*computer); };
  // Pictures are composed only for what takes them: the window, the recording, a shot due.
  sinks.wants = [&] { return ((window || recorder) && started) || shots.due(*computer); };
  sinks.frame = [&](const pc::Picture& p) {
    if (!shots.take(*computer, p)) {
      host_status = 2;
      computer->request_end();
    }
    if (window) window->submit(p);
    if (recorder && started) {
      recorder->frame(p, computer->now_ns());
      progress->update(computer->song_units() ? song_seconds() : 0.0);
    }
  };
  // The program's text on a line of its own, not after the progress bar.
  sinks.before_text = [&] {
    if (progress) progress->break_line(computer->song_units() ? song_seconds() : 0.0);
  };
  sinks.each_retrace = [&] {
    if (o.stats) {
      if (real && started)
        stats.picture(computer->now_ns(), real_time.now(), computer->frame_period_ns());
      else
        stats.picture();
    }
    if (audio) audio->advance(computer->now_ns());
    // The first write that fails ends the run; the message comes with the files' closing.
    if (computer->trace_failed() || (audio && audio->failed()) || (recorder && recorder->failed()))
      computer->request_end();
    const double seconds = song_seconds();
    if (o.quit_after && seconds >= *o.quit_after) computer->request_end();
    if (!started && !restart && computer->song_units() && seconds >= *start) {
      started = true;
      if (real) {
        real_time.start_at(computer->now_ns());
        computer->set_time_source(real_time);
      }
      if (audio) audio->unmute(computer->now_ns());
      if (recorder) recorder->begin_at(computer->now_ns());
      heading_for = -1;
      controls.set_heading_for("");
    }
    if (!window) return;
    const int steps = controls.deliver();
    if (!steps || (computer->end_requested() && !restart)) return;
    // A scene step: this machine ends at once and out of sight (its exit path on the virtual
    // clock, nothing drawn), and the program starts again up to the scene's start.
    const int from = heading_for >= 0 ? heading_for : scene_at(seconds);
    const int to = std::max(0, from + steps);
    if (to >= int(std::size(vq::timeline::kSlots))) return;
    heading_for = to;
    restart = true;
    started = false;
    controls.set_heading_for(vq::timeline::kSlots[to].name);
    computer->set_time_source(virtual_time);
    computer->request_end();
  };

  int status = 0;
  std::string fault;
  int trace_error = 0;  // the first machine's trace could not be finished
  auto program = [&] {
    // The host clock reads machine time from the moment the machine starts running, not
    // from before the window and the sound were set up.
    if (cfg.time == &real_time) real_time.start_at(computer->now_ns());
    stats.machine_started();
    for (;;) {
      const pc::Computer::Result r = computer->run(vq::run_program, o.program_args);
      status = r.status;
      fault = r.fault;
      if (heading_for < 0 || !fault.empty() || controls.closed() || Ending::signal_number()) break;
      // Power on again and run on the virtual clock, out of sight and unheard, up to the
      // scene's start; the trace is the first machine's alone.
      if (!computer->finish_trace()) trace_error = computer->trace_error();
      controls.attach(nullptr);
      ending.watch(nullptr);
      if (audio) audio->mute(computer->now_ns());
      pc::MachineConfig again = cfg;
      again.time = &virtual_time;
      machine.reset();
      machine = std::make_unique<pc::Computer>(again, sinks);
      computer = machine.get();
      ending.watch(computer);
      controls.attach(computer);
      schedule_keys(*computer, o.keys);
      start = vq::timeline::kSlots[heading_for].begin / 1000.0;
      restart = false;
    }
    stats.machine_ended();
  };
  // After the run: the files finished, what was not done said; the process's exit status.
  auto finish = [&] {
    ending.run_ended();
    const bool natural = !computer->end_requested();
    if (audio && !audio->finish(computer->now_ns(), natural, Ending::signal_number() != 0)) {
      std::fprintf(stderr, "velvetquarry: cannot write the audio file %s (%s)\n", wav.c_str(),
                   std::strerror(audio->wav_error()));
      host_status = 2;
    }
    if (!computer->finish_trace() || trace_error) {
      std::fprintf(stderr, "velvetquarry: cannot write the trace file %s (%s)\n", o.trace.c_str(),
                   std::strerror(trace_error ? trace_error : computer->trace_error()));
      host_status = 2;
    }
    if (recorder) {
      progress->end(computer->song_units() ? song_seconds() : 0.0);
      std::string err;
      if (!recorder->finish(computer->now_ns(), err)) {
        std::fprintf(stderr, "velvetquarry: %s\n", err.c_str());
        host_status = 2;
      }
    }
    if (!fault.empty()) std::fprintf(stderr, "velvetquarry: machine fault: %s\n", fault.c_str());
    if (o.stats) {
      const std::optional<int64_t> song = computer->song_units();
      std::fprintf(stderr, "velvetquarry: %s\n",
                   stats.line(song ? double(*song) / 1000.0 : -1.0).c_str());
    }
    if (!started && heading_for < 0)
      std::fprintf(stderr,
                   "velvetquarry: the run ended before song time %g (--start) was reached\n",
                   *start);
    // The program ended itself: its last screen stays, and is what a later shot shows.
    if (natural && fault.empty() && !shots.take_end(computer->screen())) host_status = 2;
    shots.say_missed();
    if (const int sig = Ending::signal_number()) return 128 + sig;
    return host_status ? host_status : status;
  };
  if (window) {
    std::atomic<bool> done{false};
    std::thread t([&] {
      program();
      done = true;
      window->wake();
    });
    // The display went away under the window: end as a host error, with the files finished.
    window->on_lost_display([&] {
      std::fprintf(stderr, "velvetquarry: lost the display; the run ends\n");
      if (!t.joinable()) _exit(2);  // while the last screen was held: all is finished
      controls.close();
      t.join();
      host_status = 2;
      finish();
      std::fflush(nullptr);
      _exit(2);
    });
    window->run(controls, [&] { return done.load(); });
    t.join();
    const bool natural = !computer->end_requested() && fault.empty();
    const int exit_status = finish();
    // The window keeps the screen the program left until a key or a close.
    if (natural) window->hold(computer->screen(), [] { return Ending::signal_number() != 0; });
    if (const int sig = Ending::signal_number()) return 128 + sig;
    return exit_status;
  }
  program();
  return finish();
}

}  // namespace host
