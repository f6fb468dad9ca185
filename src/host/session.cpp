#include "host/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/audio.h"
#include "host/ending.h"
#include "host/keymap.h"
#include "host/png.h"
#include "host/progress.h"
#include "host/realtime.h"
#include "host/record.h"
#include "host/stats.h"
#include "host/synth.h"
#include "host/window.h"
#include "main/program.h"
#include "main/timeline.h"
#include "pc/computer.h"

#ifndef VQ_DEFAULT_DATA_DIR
#define VQ_DEFAULT_DATA_DIR "data"
#endif

namespace host {

namespace {

constexpr uint32_t kDefaultEpoch = 788918400;  // 1995-01-01

std::string resolve_data_dir(const Options& o) {
  if (!o.data_dir.empty()) return o.data_dir;
  struct stat st {};
  if (stat(VQ_DEFAULT_DATA_DIR, &st) == 0 && S_ISDIR(st.st_mode)) return VQ_DEFAULT_DATA_DIR;
  return ".";
}

// The window's keys, pause and close, handed to the machine on its own thread at each frame.
class Controls : public WindowLink {
 public:
  Controls(pc::Computer& pc, RealTime& clock) : pc_(pc), clock_(clock) {}
  void key(uint8_t b) override {
    std::lock_guard lk(mu_);
    keys_.push_back(b);
  }
  void pause(bool p) override { clock_.set_paused(p); }
  void close() override {
    pc_.request_end();
    clock_.release();
  }
  // Machine thread.
  void deliver() {
    std::vector<uint8_t> keys;
    {
      std::lock_guard lk(mu_);
      keys.swap(keys_);
    }
    for (uint8_t b : keys) pc_.post_key(b);
    clock_.hold_while_paused();
  }

 private:
  pc::Computer& pc_;
  RealTime& clock_;
  std::mutex mu_;
  std::vector<uint8_t> keys_;
};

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
    pc::HostSinks::text(s);
  }
};

}  // namespace

int run_session(const Options& o) {
  // First: a signal during a blocking open or a long encode still ends the run.
  Ending ending;
  const bool real = o.real_clock.value_or(!o.headless && o.record.empty());
  // A fast start runs on the virtual clock up to its song time.
  RealTime real_time;
  pc::VirtualTime virtual_time(o.seed.value_or(kDefaultEpoch));
  pc::MachineConfig cfg;
  cfg.time = (real && !o.start) ? static_cast<pc::TimeSource*>(&real_time) : &virtual_time;
  cfg.profile = pc::profile_by_name(o.machine);
  cfg.memory_kb = o.memory_kb;
  cfg.seed = o.seed.value_or(kDefaultEpoch);
  cfg.midi_driver = !o.no_midi_driver;
  cfg.data_dir = resolve_data_dir(o);

  std::unique_ptr<Recorder> recorder;
  std::unique_ptr<Progress> progress;
  if (!o.record.empty()) {
    std::string err;
    recorder = Recorder::start(o.record, o.scale, err);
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
  pc::Computer computer(cfg, sinks);
  ending.watch(&computer);
  struct Unwatch {
    Ending& e;
    ~Unwatch() { e.watch(nullptr); }
  } unwatch{ending};
  if (!o.trace.empty() && !computer.trace_to(o.trace)) {
    std::fprintf(stderr, "velvetquarry: cannot write the trace file %s\n", o.trace.c_str());
    return 2;
  }
  // Sound: on the device in real time, or rendered in step with the virtual clock into the
  // WAV file (a recording gets one of its own when none is asked for).
  const std::string wav = !o.wav.empty() ? o.wav : recorder ? o.record + ".audio.wav" : "";
  std::unique_ptr<Audio> audio;
  if (window || !wav.empty()) {
    std::string err;
    audio = Audio::open({o.soundfont, wav, window && real, o.start.has_value()}, err);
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
  const bool could_sound = (audio && audio->has_device()) || !wav.empty();
  if (could_sound && !program_plays_song(o.program_args) && !program_shows_speed(o.program_args))
    std::fprintf(stderr,
                 "velvetquarry: no music in this run: the program plays its song only with -GUS\n");

  // Scripted keys go in on the song clock: on the virtual clock at the exact tick.
  const auto song_units_of = [](double seconds) {
    return int64_t(std::ceil(seconds * 1000.0 - 1e-6));
  };
  for (const KeyPress& k : o.keys) {
    for (uint8_t b : set1_bytes(k.scancode, true))
      computer.schedule_song_key(song_units_of(k.song_seconds), b);
    for (uint8_t b : set1_bytes(k.scancode, false))
      computer.schedule_song_key(song_units_of(k.song_seconds + k.hold), b);
  }

  int host_status = 0;
  std::vector<bool> shot_done(o.shots.size(), false);
  bool started = !o.start.has_value();
  Controls controls(computer, real_time);
  Stats stats;
  const auto song_seconds = [&] {
    const std::optional<int64_t> song = computer.song_units();
    return song ? double(*song) / 1000.0 : double(computer.now_ns()) / 1e9;
  };
  const auto shot_due = [&](size_t i) {
    return !shot_done[i] && computer.song_units() && song_seconds() >= o.shots[i].song_seconds;
  };
  // Pictures are composed only for what takes them: the window, the recording, a shot due.
  sinks.wants = [&] {
    if (window || (recorder && started)) return true;
    for (size_t i = 0; i < o.shots.size(); ++i)
      if (shot_due(i)) return true;
    return false;
  };
  sinks.frame = [&](const pc::Picture& p) {
    for (size_t i = 0; i < o.shots.size(); ++i) {
      if (computer.end_requested()) break;
      if (!shot_due(i)) continue;
      shot_done[i] = true;
      const Shot& s = o.shots[i];
      if (!(s.indexed ? write_indexed_png(s.path, indexed(p)) : write_png(s.path, as_shown(p)))) {
        std::fprintf(stderr, "velvetquarry: cannot write %s\n", o.shots[i].path.c_str());
        host_status = 2;
        computer.request_end();
      }
    }
    if (window) window->submit(p);
    if (recorder && started) {
      recorder->frame(p, computer.now_ns());
      progress->update(computer.song_units() ? song_seconds() : 0.0);
    }
  };
  // The program's text on a line of its own, not after the progress bar.
  sinks.before_text = [&] {
    if (progress) progress->break_line(computer.song_units() ? song_seconds() : 0.0);
  };
  sinks.each_retrace = [&] {
    if (o.stats) {
      if (real && started)
        stats.picture(computer.now_ns(), real_time.now(), computer.frame_period_ns());
      else
        stats.picture();
    }
    const double seconds = song_seconds();
    if (o.quit_after && seconds >= *o.quit_after) computer.request_end();
    if (!started && computer.song_units() && seconds >= *o.start) {
      started = true;
      if (real) {
        real_time.start_at(computer.now_ns());
        computer.set_time_source(real_time);
      }
      if (audio) audio->unmute(computer.now_ns());
      if (recorder) recorder->begin_at(computer.now_ns());
    }
    if (window) controls.deliver();
  };

  int status = 0;
  std::string fault;
  auto program = [&] {
    // The host clock reads machine time from the moment the machine starts running, not
    // from before the window and the sound were set up.
    if (cfg.time == &real_time) real_time.start_at(computer.now_ns());
    stats.machine_started();
    const pc::Computer::Result r = computer.run(vq::run_program, o.program_args);
    status = r.status;
    fault = r.fault;
    stats.machine_ended();
  };
  // After the run: the files finished, what was not done said; the process's exit status.
  auto finish = [&] {
    ending.run_ended();
    const bool natural = !computer.end_requested();
    if (audio && !audio->finish(computer.now_ns(), natural)) {
      std::fprintf(stderr, "velvetquarry: cannot write the audio file %s\n", wav.c_str());
      host_status = 2;
    }
    if (!computer.finish_trace()) {
      std::fprintf(stderr, "velvetquarry: cannot write the trace file %s\n", o.trace.c_str());
      host_status = 2;
    }
    if (recorder) {
      progress->end(computer.song_units() ? song_seconds() : 0.0);
      std::string err;
      const bool muxed = recorder->finish(wav, err);
      if (o.wav.empty()) std::remove(wav.c_str());
      if (!muxed) {
        std::fprintf(stderr, "velvetquarry: %s\n", err.c_str());
        host_status = 2;
      }
    }
    if (!fault.empty()) std::fprintf(stderr, "velvetquarry: machine fault: %s\n", fault.c_str());
    if (o.stats) {
      const std::optional<int64_t> song = computer.song_units();
      std::fprintf(stderr, "velvetquarry: %s\n",
                   stats.line(song ? double(*song) / 1000.0 : -1.0).c_str());
    }
    if (!started)
      std::fprintf(stderr,
                   "velvetquarry: the run ended before song time %g (--start) was reached\n",
                   *o.start);
    for (size_t i = 0; i < o.shots.size(); ++i)
      if (!shot_done[i])
        std::fprintf(stderr, "velvetquarry: the run ended before song time %g; %s not written\n",
                     o.shots[i].song_seconds, o.shots[i].path.c_str());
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
      controls.close();
      t.join();
      host_status = 2;
      finish();
      std::fflush(nullptr);
      _exit(2);
    });
    window->run(controls, [&] { return done.load(); });
    t.join();
  } else {
    program();
  }
  return finish();
}

}  // namespace host
