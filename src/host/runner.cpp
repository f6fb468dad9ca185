#include "host/runner.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace host {

std::optional<Request> parse_request(const std::string& s) {
  Request r;
  if (s == "replay") {
    r.kind = Request::kReplay;
  } else if (s == "+1" || s == "-1") {
    r.kind = Request::kStep;
    r.step = s == "+1" ? 1 : -1;
  } else if (const std::optional<ShowPlace> p = parse_place(s)) {
    r.place = *p;
  } else {
    return std::nullopt;
  }
  return r;
}

void Stage::text(std::string_view s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

void Stage::error_text(std::string_view s) {
  std::fwrite(s.data(), 1, s.size(), stderr);
  std::fflush(stderr);
}

void Stage::say(const std::string& line) {
  std::fprintf(stderr, "velvetquarry: %s\n", line.c_str());
  std::fflush(stderr);
}

// The machine's events, handed to the runner.
struct Runner::Sinks : pc::HostSinks {
  explicit Sinks(Runner& r) : r(r) {}
  bool wants_picture() override { return r.wants_picture(); }
  void picture(const pc::Picture& p) override { r.picture(p); }
  void retrace() override { r.retrace(); }
  void midi(uint64_t t_ns, const pc::MidiCall& c) override {
    // A machine ending for a seek is unheard: its exit would set up the synthesizer's
    // channels for the run that follows.
    if (!r.restart_) r.stage_.midi(t_ns, c);
  }
  void text(std::string_view s) override { r.text(s); }
  void error_text(std::string_view s) override { r.stage_.error_text(s); }
  void scene(std::string_view name, bool begin) override { r.scene(name, begin); }
  Runner& r;
};

Runner::Runner(const Options& o, const Setup& setup, Stage& stage)
    : o_(o),
      setup_(setup),
      stage_(stage),
      sinks_(std::make_unique<Sinks>(*this)),
      virtual_(setup.machine.seed),
      shots_(o.shots),
      target_(o.start) {
  if (setup_.ahead) {
    target_ = ShowPlace{-1, std::numeric_limits<double>::infinity()};
    sought_ = ahead_ = true;
  }
  if (setup_.progress) {
    const double show_end = kScenes[kSceneCount - 1].end / 1000.0;
    progress_ = std::make_unique<Progress>(
        o.start ? o.start->default_seconds() : 0.0,
        o.quit_after ? std::min(o.quit_after->default_seconds(true), show_end) : show_end);
  }
}

Runner::~Runner() = default;

void Runner::end() {
  std::lock_guard lk(mu_);
  closed_ = true;
  if (computer_) computer_->request_end();
}

bool Runner::closed() {
  std::lock_guard lk(mu_);
  return closed_;
}

double Runner::song_or_zero() const {
  return computer_->song_units() ? song_seconds(*computer_) : 0.0;
}

void Runner::power_on() {
  started_ = !target_;
  pc::MachineConfig cfg = setup_.machine;
  cfg.time = started_ && setup_.real ? static_cast<pc::TimeSource*>(setup_.real) : &virtual_;
  {
    std::lock_guard lk(mu_);
    computer_ = std::make_unique<pc::Computer>(cfg, *sinks_);
    if (closed_) computer_->request_end();
  }
  schedule_keys(*computer_, o_.keys);
  // A run on its way is the one a fresh --start runs: the viewer's keys wait for its arrival.
  computer_->drop_keys(!started_);
  stage_.machine(computer_.get());
  scene_ = furthest_ = -1;
  again_ = false;
  kept_at_ = 0;
  if (target_ && !arriving_ && !ahead_) {  // --start (a seek has said where it goes)
    stage_.seeking(target_->label());
    arriving_ = true;
  }
}

bool Runner::prepare() {
  if (computer_) return true;
  power_on();
  if (o_.trace.empty() || computer_->trace_to(o_.trace)) return true;
  stage_.say("cannot write the trace file " + o_.trace + " (" + std::strerror(errno) + ")");
  stage_.machine(nullptr);
  std::lock_guard lk(mu_);
  computer_.reset();
  return false;
}

int Runner::run() {
  if (!prepare()) return 2;
  stats_.machine_started();
  for (;;) {
    if (!computer_) power_on();
    // The host clock reads machine time from the moment the machine starts running, not
    // from before the host was set up.
    if (started_ && setup_.real) setup_.real->start_at(computer_->now_ns());
    if (started_ && arriving_) {  // a replay: seen from the start
      stage_.begin(computer_->now_ns());
      stage_.seeking(std::nullopt);
      arriving_ = false;
    }
    const pc::Computer::Result r = computer_->run(setup_.program, o_.program_args);
    stats_.machine_ended();
    const bool again = restart_ && r.fault.empty() && !closed() && !stage_.stopped();
    int status = 0;
    if (again) {
      // The trace is the first machine's alone.
      if (!traced_ && !computer_->finish_trace()) trace_error_ = computer_->trace_error();
    } else {
      status = finish(r);
    }
    traced_ = true;
    const bool natural = !computer_->end_requested();
    stage_.machine(nullptr);
    {
      std::lock_guard lk(mu_);
      computer_.reset();
    }
    if (again) {
      restart_ = false;
      continue;
    }
    if (closed() || stage_.stopped() || !r.fault.empty()) return status;
    const std::optional<Request> next = stage_.ended(status, natural);
    if (!next) return status;
    seek(*next);
    restart_ = false;
  }
}

int Runner::finish(const pc::Computer::Result& r) {
  pc::Computer& c = *computer_;
  if (progress_) progress_->end(song_or_zero(), stage_.stopped());
  int status = stage_.finish(c.now_ns(), !c.end_requested());
  if (!c.finish_trace() || trace_error_) {
    stage_.say("cannot write the trace file " + o_.trace + " (" +
               std::strerror(trace_error_ ? trace_error_ : c.trace_error()) + ")");
    status = 2;
  }
  if (!r.fault.empty()) stage_.say("machine fault: " + r.fault);
  if (o_.stats) {
    const std::optional<int64_t> song = c.song_units();
    stage_.say(stats_.line(song ? double(*song) / 1000.0 : -1.0));
  }
  if (!started_ && target_ && !sought_) {
    if (target_->scene >= 0)
      stage_.say("the run ended before scene " + target_->label() + " (--start) began");
    else
      stage_.say("the run ended before song time " + target_->label() + " (--start) was reached");
  }
  // The program ended itself: its last screen stays, and is what a later shot shows.
  if (!c.end_requested() && r.fault.empty()) {
    const pc::Picture screen = c.screen();
    std::string err;
    if (!shots_.take_end(screen, err)) {
      stage_.say(err);
      host_status_ = 2;
    }
    stage_.end_screen(screen);
  }
  for (const std::string& line : shots_.missed()) stage_.say(line);
  if (host_status_) return host_status_;
  return status ? status : r.status;
}

bool Runner::wants_picture() {
  return (stage_.shows() && started_) || shots_.due(*computer_);
}

void Runner::picture(const pc::Picture& p) {
  pc::Computer& c = *computer_;
  std::string err;
  if (!shots_.take(c, p, err)) {
    stage_.say(err);
    host_status_ = 2;
    c.request_end();
  }
  if (!started_ || !stage_.shows()) return;
  stage_.picture(p, c.now_ns());
  if (progress_) progress_->update(song_or_zero());
}

void Runner::text(std::string_view s) {
  // The program's text on a line of its own, not after the progress bar.
  if (progress_) progress_->break_line(song_or_zero());
  stage_.text(s);
  // Seen as the program goes: only a run seen from power-on (not a seek's, nor a --start's).
  if (setup_.real && started_ && stage_.shows() && scene_ < 0 && stood_ns_ < kMostStandNs &&
      !computer_->end_requested())
    stand(std::min(kLineStandNs, kMostStandNs - stood_ns_));
}

void Runner::stand(uint64_t ns) {
  pc::Computer& c = *computer_;
  stood_ns_ += ns;
  stage_.picture(c.screen(), c.now_ns());
  // The host clock waits `ns` from the machine's time, then reads that time again: the
  // machine goes on as after a pause. A host's end cuts the wait short.
  PacedClock& clock = *setup_.real;
  const uint64_t t = c.now_ns();
  clock.start_at(t);
  clock.wait_until(t + ns);
  clock.start_at(t);
}

void Runner::retrace() {
  pc::Computer& c = *computer_;
  if (o_.stats) {
    if (setup_.real && started_)
      stats_.picture(c.now_ns(), setup_.real->now(), c.frame_period_ns());
    else
      stats_.picture();
  }
  const double seconds = song_seconds(c);
  if (o_.quit_after && o_.quit_after->scene < 0 && seconds >= o_.quit_after->seconds)
    c.request_end();
  if (!started_ && !restart_ && target_ && target_->scene < 0 && c.song_units() &&
      seconds >= target_->seconds)
    go();
  // Past the arrival check: a run taken back here arrives no sooner than a fresh one.
  if (c.song_units() && seconds >= kept_at_ + kKeepEveryS && keepable())
    keep({furthest_, false, seconds});
  const std::optional<Request> asked = stage_.retrace(c);
  // A run that is ending takes no seek, unless it ends for one.
  if (asked && !closed() && (!c.end_requested() || restart_)) seek(*asked);
  // The first write that fails ends the run; its message comes with the outputs' finish.
  if (c.trace_failed() || stage_.failed()) c.request_end();
}

void Runner::scene(std::string_view name, bool begin) {
  const int i = scene_index(name);
  // Kept before the host hears of the scene: a run taken back here says it again.
  if (begin && i <= furthest_) again_ = true;
  if (begin && keepable()) keep({i, true, song_or_zero()});
  stage_.scene(std::string(name), begin);
  if (begin) {
    scene_ = i;
    furthest_ = std::max(furthest_, i);
    if (!started_ && !restart_ && target_ && target_->scene == i) go();
  } else if (o_.quit_after && o_.quit_after->scene >= 0 && o_.quit_after->scene == i) {
    computer_->request_end();
  }
}

bool Runner::keepable() const {
  // Whatever the runner holds for the whole run (shots taken, statistics, the progress bar,
  // the trace's machine) would go back with a kept run.
  return !started_ && !restart_ && !again_ && !computer_->end_requested() && host_status_ == 0 &&
         o_.shots.empty() && !o_.stats && !progress_ && (traced_ || o_.trace.empty());
}

void Runner::keep(const KeptAt& at) {
  kept_at_ = at.seconds;
  if (const std::optional<ShowPlace> to = stage_.keep(at)) aim(*to);
}

void Runner::aim(const ShowPlace& to) {
  target_ = to;
  sought_ = true;
  ahead_ = false;
  heading_ = to.scene;
  started_ = false;
  restart_ = false;
  arriving_ = true;
}

void Runner::go() {
  pc::Computer& c = *computer_;
  started_ = true;
  c.drop_keys(false);
  heading_ = -1;
  if (setup_.real) {
    setup_.real->start_at(c.now_ns());
    c.set_time_source(*setup_.real);
  }
  stage_.begin(c.now_ns());
  if (arriving_) stage_.seeking(std::nullopt);
  arriving_ = false;
}

void Runner::seek(const Request& r) {
  std::optional<ShowPlace> to;
  if (r.kind == Request::kStep) {
    // Before the first scene begins the run counts as in it; so does one ahead of the viewer.
    const int from = ahead_ ? 0 : heading_ >= 0 ? heading_ : std::max(scene_, 0);
    const int i = std::max(0, from + r.step);
    if (i >= kSceneCount) return;
    to = ShowPlace{i, 0};
  } else if (r.kind == Request::kPlace) {
    to = r.place;
  }
  target_ = to;
  sought_ = true;
  ahead_ = false;
  heading_ = to ? to->scene : -1;
  started_ = false;
  restart_ = true;
  arriving_ = true;
  stage_.seeking(to ? to->label() : "replay");
  // This machine ends at once and out of sight: its exit path on the virtual clock, unheard.
  if (pc::Computer* c = computer_.get()) stage_.mute(c->now_ns());
  if (to) stage_.take_back(*to);
  if (pc::Computer* c = computer_.get()) {
    c->drop_keys(true);
    c->set_time_source(virtual_);
    c->request_end();
  }
}

}  // namespace host
