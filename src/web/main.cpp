// The page's entry: the native command line from the address, one run of the program on the
// machine, the canvas, keys, pause and sound through the page, files in the page's memory.
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/keymap.h"
#include "host/options.h"
#include "host/script.h"
#include "host/stats.h"
#include "main/program.h"
#include "pc/computer.h"
#include "web/clock.h"
#include "web/page.h"

namespace {

constexpr const char* kDataDir = "/data";  // the data files, preloaded with the page
constexpr const char* kDefaultSoundFont = "FluidR3_GM.sf3";
// A headless run gives the page a moment this often, so that it stays responsive.
constexpr double kHeadlessYieldMs = 250;
// A machine that never sleeps (behind the clock, or on the virtual one) still lets the page
// draw and take keys about this often.
constexpr double kBusyYieldMs = 20;

// Options whose work a page cannot do.
const char* not_in_a_page(const host::Options& o) {
  if (!o.data_dir.empty()) return "--data";
  if (!o.wav.empty()) return "--wav";
  if (!o.record.empty()) return "--record";
  if (o.scale) return "--scale";
  return nullptr;
}

struct Sinks : pc::HostSinks {
  std::function<bool()> wants;
  std::function<void(const pc::Picture&)> frame;
  std::function<void()> each_retrace;
  bool sound = false;

  bool wants_picture() override { return wants(); }
  void picture(const pc::Picture& p) override { frame(p); }
  void retrace() override { each_retrace(); }
  void midi(uint64_t t_ns, const pc::MidiCall& c) override {
    if (sound) web::page::midi(t_ns, c.function, c.cx);
  }
};

int run(const host::Options& o, bool& natural) {
  const bool real = o.real_clock.value_or(!o.headless);
  web::WebClock real_time;
  pc::MachineConfig cfg = host::machine_config(o);
  pc::VirtualTime virtual_time(cfg.seed);
  cfg.time = (real && !o.start) ? static_cast<pc::TimeSource*>(&real_time) : &virtual_time;
  cfg.data_dir = kDataDir;

  Sinks sinks;
  pc::Computer computer(cfg, sinks);
  if (!o.trace.empty() && !computer.trace_to(o.trace)) {
    std::fprintf(stderr, "velvetquarry: cannot write the trace file %s\n", o.trace.c_str());
    return 2;
  }
  // The song sounds with the page on the real clock; a fast start is silent up to its time.
  sinks.sound = !o.headless && real;
  if (sinks.sound)
    web::page::open_audio(o.soundfont.empty() ? kDefaultSoundFont : o.soundfont,
                          o.start.has_value());

  host::schedule_keys(computer, o.keys);

  int host_status = 0;
  host::Shots shots(o.shots);
  bool started = !o.start.has_value();
  host::Stats stats;
  sinks.wants = [&] { return !o.headless || shots.due(computer); };
  sinks.frame = [&](const pc::Picture& p) {
    if (!shots.take(computer, p)) {
      host_status = 2;
      computer.request_end();
    }
    if (!o.headless) web::page::show(p);
  };
  sinks.each_retrace = [&] {
    if (o.stats) {
      if (real && started)
        stats.picture(computer.now_ns(), real_time.now(), computer.frame_period_ns());
      else
        stats.picture();
    }
    const double seconds = host::song_seconds(computer);
    if (o.quit_after && seconds >= *o.quit_after) computer.request_end();
    if (!started && computer.song_units() && seconds >= *o.start) {
      started = true;
      if (real) {
        real_time.start_at(computer.now_ns());
        computer.set_time_source(real_time);
      }
      if (sinks.sound) web::page::unmute(computer.now_ns());
    }
    if (o.headless) {
      if (web::since_yield_ms() >= kHeadlessYieldMs) web::yield_to_browser(0);
      return;
    }
    web::page::retrace(computer.now_ns());
    for (const web::page::Key& k : web::page::take_keys())
      for (uint8_t b : host::set1_bytes(k.scancode, k.pressed)) computer.post_key(b);
    if (web::page::paused()) {
      real_time.pause(true);
      while (web::page::paused()) web::yield_to_browser(20);
      real_time.pause(false);
    }
    if (web::since_yield_ms() >= kBusyYieldMs) web::yield_to_browser(0);
  };

  if (cfg.time == &real_time) real_time.start_at(computer.now_ns());
  stats.machine_started();
  const pc::Computer::Result r = computer.run(vq::run_program, o.program_args);
  stats.machine_ended();
  real_time.release();
  natural = !computer.end_requested();
  // The program ended itself: its last screen stays on the canvas, and a later shot is it.
  if (natural && r.fault.empty()) {
    const pc::Picture screen = computer.screen();
    if (!shots.take_end(screen)) host_status = 2;
    if (!o.headless) web::page::show(screen);
  }

  if (!computer.finish_trace()) {
    std::fprintf(stderr, "velvetquarry: cannot write the trace file %s\n", o.trace.c_str());
    host_status = 2;
  }
  if (!r.fault.empty()) std::fprintf(stderr, "velvetquarry: machine fault: %s\n", r.fault.c_str());
  if (o.stats) {
    const std::optional<int64_t> song = computer.song_units();
    std::fprintf(stderr, "velvetquarry: %s\n",
                 stats.line(song ? double(*song) / 1000.0 : -1.0).c_str());
  }
  if (!started)
    std::fprintf(stderr, "velvetquarry: the run ended before song time %g (--start) was reached\n",
                 *o.start);
  shots.say_missed();
  return host_status ? host_status : r.status;
}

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
  return 0;
}

int start(const std::vector<std::string>& args, bool& natural) {
  host::Options o;
  if (const int status = refuse(args, o)) return status;
  if (host::answered_help(o)) return 0;
  return run(o, natural);
}

}  // namespace

// The page asks before the start click, with the arguments one a line.
extern "C" EMSCRIPTEN_KEEPALIVE int vq_check_args(const char* lines) {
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
  host::Options o;
  const int status = refuse(args, o);
  std::fflush(nullptr);
  return status;
}

int main(int argc, char** argv) {
  // A run cut short (--quit-after) fades its sound; one that came to its end rings out.
  bool natural = true;
  const int status = start(std::vector<std::string>(argv + 1, argv + argc), natural);
  std::fflush(nullptr);
  web::page::exited(status, natural);
  return status;
}
