#include "host/session.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "host/audio.h"
#include "host/ending.h"
#include "host/realtime.h"
#include "host/record.h"
#include "host/runner.h"
#include "host/sound.h"
#include "host/stdout.h"
#include "host/synth.h"
#include "host/window.h"
#include "main/program.h"

namespace host {

namespace {

// The native host's side of the run: the window (its keys, pause, close and scene steps come
// from the window's thread), or a recording; the sound; signals.
class Native : public Stage, public WindowLink {
 public:
  Native(Ending& ending, RealTime& clock) : ending_(ending), clock_(clock) {}

  std::unique_ptr<Window> window;
  std::unique_ptr<Recorder> recorder;
  std::unique_ptr<Audio> audio;
  Runner* runner = nullptr;
  std::string wav;
  std::optional<pc::Picture> left;  // the screen the program left, when it ended itself

  // --- the machine thread ---------------------------------------------------------------
  bool shows() const override { return window || recorder; }
  void picture(const pc::Picture& p, uint64_t t_ns) override {
    if (window) window->submit(p);
    if (recorder) recorder->frame(p, t_ns);
  }
  void midi(uint64_t t_ns, const pc::MidiCall& c) override {
    if (audio) audio->midi_call(t_ns, c);
  }
  void begin(uint64_t t_ns) override {
    if (audio) audio->unmute(t_ns);
    if (recorder) recorder->begin_at(t_ns);
  }
  void mute(uint64_t t_ns) override {
    if (audio) audio->mute(t_ns);
  }
  void text(std::string_view s) override { put_stdout(s); }
  void end_screen(const pc::Picture& screen) override { left = screen; }
  std::optional<Request> retrace(pc::Computer& c) override {
    if (audio) audio->advance(c.now_ns());
    if (!window) return std::nullopt;
    std::vector<uint8_t> keys;
    int steps;
    {
      std::lock_guard lk(mu_);
      keys.swap(keys_);
      steps = std::exchange(steps_, 0);
    }
    for (uint8_t b : keys) c.post_key(b);
    clock_.hold_while_paused();
    if (!steps) return std::nullopt;
    return Request{Request::kStep, {}, steps};
  }
  bool failed() override { return (audio && audio->failed()) || (recorder && recorder->failed()); }
  void seeking(const std::optional<std::string>& label) override {
    std::lock_guard lk(mu_);
    heading_for_ = label.value_or("");
  }
  void machine(pc::Computer* c) override { ending_.watch(c); }
  bool stopped() const override { return Ending::signal_number() != 0; }
  int finish(uint64_t t_ns, bool natural) override {
    ending_.run_ended();
    int status = 0;
    if (audio && !audio->finish(t_ns, natural, Ending::signal_number() != 0)) {
      say("cannot write the audio file " + wav + " (" + std::strerror(audio->wav_error()) + ")");
      status = 2;
    }
    std::string err;
    if (recorder && !recorder->finish(t_ns, err)) {
      say(err);
      status = 2;
    }
    return status;
  }

  // --- the window's thread --------------------------------------------------------------
  void key(uint8_t b) override {
    std::lock_guard lk(mu_);
    keys_.push_back(b);
  }
  void pause(bool p) override { clock_.set_paused(p); }
  void close() override {
    runner->end();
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

 private:
  Ending& ending_;
  RealTime& clock_;
  std::mutex mu_;
  std::vector<uint8_t> keys_;
  int steps_ = 0;
  std::string heading_for_;
};

}  // namespace

int run_session(const Options& o) {
  // First: a signal during a blocking open or a long encode still ends the run.
  Ending ending;
  const bool real = o.real_clock.value_or(!o.headless && o.record.empty());
  RealTime real_time;
  Native native(ending, real_time);
  const auto fail = [&](const std::string& line) {
    native.say(line);
    return 2;
  };

  if (!o.record.empty()) {
    std::string err;
    native.recorder = Recorder::start(o.record, o.scale, o.record_fps, err);
    if (!native.recorder) return fail(err);
  }
  if (!o.headless && !native.recorder) {
    std::string err;
    native.window = Window::open(o.scale, o.fullscreen, err);
    if (!native.window)
      return fail("no display (" + err +
                  "); use --headless to run without a window, or --record FILE to write a "
                  "video");
  }
  Runner::Setup setup;
  setup.machine = machine_config(o);
  setup.machine.data_dir = data_folder(o);
  setup.program = vq::run_program;
  setup.real = real ? &real_time : nullptr;
  setup.progress = native.recorder != nullptr;
  Runner runner(o, setup, native);
  native.runner = &runner;
  if (!runner.prepare()) return 2;

  const vq::Switches switches = vq::read_switches(o.program_args);
  // Sound: on the device in real time, or rendered in step with the virtual clock into the
  // WAV file and the recording.
  native.wav = o.wav;
  if (native.window || !o.wav.empty() || native.recorder) {
    std::string err;
    native.audio =
        open_audio({o.soundfont, o.wav, native.window && real, o.start.has_value(),
                    native.recorder ? native.recorder->take_sound_fd() : -1, switches.loop},
                   err);
    if (!native.audio) return fail(err);
    native.audio->follow_pause(&real_time);
  } else if (!o.soundfont.empty()) {
    // Nothing is heard in this run, but a SoundFont asked for by name must be one.
    std::string err;
    if (!looks_like_soundfont(o.soundfont, err)) return fail(err);
  }
  // The program sounds its song only when asked: say so where it could have been heard.
  const bool could_sound =
      (native.audio && native.audio->has_device()) || !o.wav.empty() || native.recorder;
  if (could_sound && !switches.song && !switches.speed)
    native.say("no music in this run: the program plays its song only with -GUS");

  int status = 0;
  if (Window* window = native.window.get()) {
    std::atomic<bool> done{false};
    std::thread t([&] {
      status = runner.run();
      done = true;
      window->wake();
    });
    // The display went away under the window: end as a host error, with the files finished.
    window->on_lost_display([&] {
      native.say("lost the display; the run ends");
      if (!t.joinable()) _exit(2);  // while the last screen was held: all is finished
      native.close();
      t.join();
      std::fflush(nullptr);
      _exit(2);
    });
    window->run(native, [&] { return done.load(); });
    t.join();
    // The window keeps the screen the program left until a key or a close.
    if (native.left) window->hold(*native.left, [] { return Ending::signal_number() != 0; });
  } else {
    status = runner.run();
  }
  if (const int sig = Ending::signal_number()) return 128 + sig;
  return status;
}

}  // namespace host
