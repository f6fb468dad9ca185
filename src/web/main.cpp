// The page's entry: the native command line from the address, the show runner over the
// machine, and the page's side of it: the canvas, keys, pause, sound, the player's requests,
// files in the page's memory.
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/keymap.h"
#include "host/options.h"
#include "host/outputs.h"
#include "host/runner.h"
#include "host/songpresets.h"
#include "main/program.h"
#include "pc/midicall.h"
#include "web/clock.h"
#include "web/keep.h"
#include "web/page.h"

namespace {

constexpr const char* kDataDir = "/data";  // the data files, preloaded with the page
constexpr const char* kDefaultSoundFont = "FluidR3_GM.sf3";
// A headless run gives the page a moment this often, so that it stays responsive.
constexpr double kHeadlessYieldMs = 250;
// It reads the browser's clock only every this many retraces: each read is a call out to
// JavaScript.
constexpr unsigned kHeadlessClockEvery = 16;
// A machine that never sleeps (behind the clock, or on the virtual one) still lets the page
// draw and take keys about this often.
constexpr double kBusyYieldMs = 20;
// After the show's end the page is asked for a request this often.
constexpr double kWaitMs = 50;
// A run ahead of the viewer waits from this song time on: past the last place it keeps, short
// of the program's own end.
constexpr double kAheadEndS = host::kScenes[host::kSceneCount - 1].end / 1000.0 - 1;

// Options whose work a page cannot do.
const char* not_in_a_page(const host::Options& o) {
  if (!o.data_dir.empty()) return "--data";
  if (!o.wav.empty()) return "--wav";
  if (!o.record.empty()) return "--record";
  if (o.scale) return "--scale";
  return nullptr;
}

// Whether a run may go ahead of the viewer: a show with its song played from its start, with
// nothing a kept run would not carry (a trace, shots, statistics) and no end or start of its own.
bool runs_ahead(const host::Options& o) {
  const vq::Switches sw = vq::read_switches(o.program_args);
  return !o.headless && o.real_clock.value_or(true) && sw.song && !sw.loop && !o.start &&
         !o.quit_after && o.trace.empty() && o.shots.empty() && !o.stats && !o.help && !o.version;
}

std::optional<host::Request> request() {
  const std::optional<std::string> s = web::page::take_request();
  return s ? host::parse_request(*s) : std::nullopt;
}

class Page : public host::Stage {
 public:
  Page(const host::Options& o, web::WebClock& clock, bool real, bool ahead)
      : o_(o),
        clock_(clock),
        real_(real),
        sound_(!o.headless && real),
        ahead_(ahead),
        on_the_way_(ahead) {
    // The song sounds with the page on the real clock; a fast start is silent up to its time.
    // A run ahead of the viewer is heard from the viewer's start on.
    if (sound_ && !ahead_) open_sound(o.start.has_value());
  }
  bool reported = false;

  bool shows() const override { return !o_.headless; }
  void picture(const pc::Picture& p, uint64_t) override { web::page::show(p); }
  void midi(uint64_t t_ns, const pc::MidiCall& c) override {
    if (!sound_) return;
    if (!told_) presets(c);
    if (!ahead_) web::page::midi(t_ns, c.function, c.cx);
    if (on_the_way_) said_.push_back({t_ns, c.function, c.cx});
  }
  void begin(uint64_t t_ns) override {
    if (sound_) web::page::unmute(t_ns);
    if (!computer_) return;
    // A run taken back to its place arrives before any retrace has said the song time.
    const std::optional<int64_t> song = computer_->song_units();
    web::page::song_time(song ? double(*song) / 1000.0 : -1.0);
    web::page::arrived(t_ns, computer_->screen().hash());
  }
  void machine(pc::Computer* c) override {
    computer_ = c;
    said_.clear();
  }
  // Only a player seeks.
  std::optional<host::ShowPlace> keep(const host::KeptAt& at) override {
    if (o_.headless || !real_) return std::nullopt;
    const std::optional<host::ShowPlace> to = web::kept::keep(at);
    if (to) ahead_ = false;  // it was kept ahead of the viewer, who has asked since
    // Taken back here: the synthesizer was set up by another run since. The calls go to it
    // again in batches by their times, as the run sent them, not as one late batch.
    if (to)
      for (size_t i = 0; i < said_.size(); ++i) {
        web::page::midi(said_[i].t_ns, said_[i].function, said_[i].cx);
        if (i + 1 == said_.size() || said_[i + 1].t_ns != said_[i].t_ns)
          web::page::retrace(said_[i].t_ns);
      }
    return to;
  }
  void take_back(const host::ShowPlace& to) override {
    if (!o_.headless && real_) web::kept::take_back(to);
  }
  void text(std::string_view s) override {
    if (!ahead_) host::Stage::text(s);
  }
  std::optional<host::Request> retrace(pc::Computer& c) override {
    if (ahead_) return ahead(c);
    const std::optional<int64_t> song = c.song_units();
    song_s_ = song ? double(*song) / 1000.0 : -1.0;
    if (o_.headless) {
      // No script sees the song time or queues a request while the machine runs, so both go
      // only at the browser's turns: two calls out a retrace are most of a retrace's cost.
      if (++headless_retraces_ % kHeadlessClockEvery == 0 &&
          web::since_yield_ms() >= kHeadlessYieldMs) {
        web::page::song_time(song_s_);
        web::yield_to_browser(0);
      }
      if (web::yields() == asked_at_) return std::nullopt;
      asked_at_ = web::yields();
      return request();
    }
    web::page::song_time(song_s_);
    web::page::retrace(c.now_ns());
    for (const web::page::Key& k : web::page::take_keys())
      for (uint8_t b : host::set1_bytes(k.scancode, k.pressed)) c.post_key(b);
    if (web::page::paused()) {
      clock_.pause(true);
      while (web::page::paused()) web::yield_to_browser(20);
      clock_.pause(false);
    }
    if (web::since_yield_ms() >= kBusyYieldMs) web::yield_to_browser(0);
    return request();
  }
  // Ahead of the viewer the run goes on a slice at a time, nothing of it said to the page, and
  // waits while the tab is hidden, near the show's end and once nothing more can be kept.
  std::optional<host::Request> ahead(const pc::Computer& c) {
    const std::optional<int64_t> song = c.song_units();
    const bool done = (song && double(*song) / 1000.0 >= kAheadEndS) || web::kept::full();
    if (done && !said_done_) web::page::ahead_done();
    said_done_ = said_done_ || done;
    for (;;) {
      if (std::optional<host::Request> r = request()) {
        ahead_ = false;
        if (sound_) open_sound(true);
        if (untold_) web::page::song_presets(untold_ == 1 ? &song_ : nullptr);
        return r;
      }
      if (!done && !web::page::hidden()) break;
      web::yield_to_browser(kBusyYieldMs);
    }
    if (web::since_yield_ms() >= kBusyYieldMs) web::yield_to_browser(0);
    return std::nullopt;
  }
  void open_sound(bool muted) {
    web::page::open_audio(o_.soundfont.empty() ? kDefaultSoundFont : o_.soundfont, muted);
  }
  void end_screen(const pc::Picture& screen) override {
    if (!o_.headless) web::page::show(screen);
  }
  void scene(const std::string& name, bool begin) override {
    if (!ahead_) web::page::scene(name, begin);
  }
  void seeking(const std::optional<std::string>& label) override {
    web::page::seeking(label);
    on_the_way_ = label.has_value();
    if (!on_the_way_) said_ = {};
  }
  std::optional<host::Request> ended(int status, bool natural) override {
    std::fflush(nullptr);
    if (o_.headless) web::page::song_time(song_s_);
    web::page::exited(status, natural);
    reported = true;
    if (o_.headless || !real_) return std::nullopt;
    // The player stays: a seek or a replay starts the program again.
    for (;;) {
      if (const std::optional<host::Request> r = request()) return r;
      web::yield_to_browser(kWaitMs);
    }
  }

 private:
  const host::Options& o_;
  web::WebClock& clock_;
  bool real_, sound_;
  bool ahead_;  // before the viewer's start: unseen, unheard, kept on its way
  bool said_done_ = false;
  unsigned headless_retraces_ = 0;
  unsigned asked_at_ = ~0u;  // yields() when the page was last asked for a request
  double song_s_ = -1;       // the song time at the last retrace
  pc::Computer* computer_ = nullptr;
  // The MIDI driver's calls on the way to a seek's place, from power-on: what a run taken
  // back to a kept begin says to the synthesizer again.
  struct Said {
    uint64_t t_ns;
    uint16_t function, cx;
  };
  std::vector<Said> said_;
  bool on_the_way_;
  // The synthesizer is told once what the song selects: it keeps those presets loaded for
  // every run after, also those taken back to a kept place, which load no tracks. A run
  // ahead of the viewer tells it at the start (untold_: 1 the song's, 2 every preset).
  host::SongPresets song_;
  bool told_ = false;
  int untold_ = 0;

  void presets(const pc::MidiCall& c) {
    if (c.function == pc::kMidiLoadTrack) {
      song_.add_track(c.data, size_t(c.bx) << 16 | c.dx);
    } else if (c.function == pc::kMidiTracksDone) {
      tell(&song_);
    } else if (c.function == pc::kMidiByte && ((c.cx & 0xF0) == 0x90 || (c.cx & 0xF0) == 0xC0)) {
      // A song that gave the driver no tracks gets every preset at its first.
      tell(nullptr);
    }
  }
  void tell(const host::SongPresets* song) {
    told_ = true;
    if (ahead_)
      untold_ = song ? 1 : 2;
    else
      web::page::song_presets(song);
  }
};

// The command line's errors, said as natively: 0, or the exit status.
int refuse(const std::vector<std::string>& args, host::Options& o) {
  if (auto err = host::parse_options(args, o)) {
    std::fprintf(stderr, "velvetquarry: %s\n", err->c_str());
    return 2;
  }
  if (o.help || o.version) return 0;
  if (const char* opt = not_in_a_page(o)) {
    std::fprintf(stderr, "velvetquarry: %s does not apply in a browser page\n", opt);
    return 2;
  }
  // The trace lives in the page's memory: a show repeated without end would fill it.
  if (!o.trace.empty() && vq::read_switches(o.program_args).loop && !o.quit_after) {
    std::fprintf(stderr,
                 "velvetquarry: -LOOP with --trace does not apply in a browser page (the trace "
                 "would grow without end; give --quit-after)\n");
    return 2;
  }
  // As natively: no output on a data file (the page's SoundFont is no file of its own).
  if (auto err = host::colliding_files(o, host::run_inputs(kDataDir, ""))) {
    std::fprintf(stderr, "velvetquarry: %s\n", err->c_str());
    return 2;
  }
  return 0;
}

// The exit status; `reported` once the page has been told of the end.
int start(const std::vector<std::string>& args, bool& reported) {
  host::Options o;
  if (const int status = refuse(args, o)) return status;
  if (host::answered_help(o)) return 0;
  const bool real = o.real_clock.value_or(!o.headless);
  const bool ahead = real && runs_ahead(o) && web::page::ahead();
  web::WebClock clock;
  Page page(o, clock, real, ahead);
  host::Runner::Setup setup;
  setup.machine = host::machine_config(o);
  setup.machine.data_dir = kDataDir;
  setup.program = vq::run_program;
  setup.real = real ? &clock : nullptr;
  setup.ahead = ahead;
  host::Runner runner(o, setup, page);
  const int status = runner.run();
  reported = page.reported;
  return status;
}

std::vector<std::string> split_lines(const char* lines) {
  std::vector<std::string> args;
  std::string a;
  for (const char* p = lines; *p; ++p) {
    if (*p != '\n') {
      a += *p;
      continue;
    }
    args.push_back(a);
    a.clear();
  }
  if (!a.empty()) args.push_back(a);
  return args;
}

}  // namespace

// The page asks before the start click, with the arguments one a line.
extern "C" EMSCRIPTEN_KEEPALIVE int vq_check_args(const char* lines) {
  host::Options o;
  const int status = refuse(split_lines(lines), o);
  std::fflush(nullptr);
  return status;
}

// Whether the run these arguments ask for may go ahead of the viewer (checked ones).
extern "C" EMSCRIPTEN_KEEPALIVE int vq_runs_ahead(const char* lines) {
  host::Options o;
  return !host::parse_options(split_lines(lines), o) && runs_ahead(o);
}

// Before the command line is handed over: 2, said as natively, when it is longer than the
// page's stack takes (its length `bytes` as parse_options counts it); else 0.
extern "C" EMSCRIPTEN_KEEPALIVE int vq_overlong(int bytes) {
  const auto err = host::overlong_command_line(size_t(bytes));
  if (err) std::fprintf(stderr, "velvetquarry: %s\n", err->c_str());
  std::fflush(nullptr);
  return err ? 2 : 0;
}

int main(int argc, char** argv) {
  bool reported = false;
  const int status = start(std::vector<std::string>(argv + 1, argv + argc), reported);
  std::fflush(nullptr);
  if (!reported) web::page::exited(status, true);
  return status;
}
