/*
 * Connects a host to one emulated machine in both directions. The constructor points the machine's
 * hooks at the host's sinks, so what the program shows, plays or prints while run() executes comes
 * back as sink calls. The remaining methods pass the host's requests and queries straight to the
 * machine.
 */
#include "pc/computer.h"

#include <cstdio>

#include "pc/machine.h"

namespace pc {

void HostSinks::text(std::string_view s) {
  // Written by length, since a string_view need not end in a zero byte; the flush lets a piece
  // without a newline appear at once.
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

void HostSinks::error_text(std::string_view s) {
  std::fwrite(s.data(), 1, s.size(), stderr);
  std::fflush(stderr);
}

// The machine's hooks, each handed on to the host's sinks.
struct Computer::Wiring : MidiSink {
  explicit Wiring(HostSinks& s) : sinks(s) {}
  void midi_call(uint64_t t_ns, const Regs& r) override {
    // The data pointer is passed on as it stands, without copying the bytes behind it.
    sinks.midi(t_ns, MidiCall{r.ax, r.bx, r.cx, r.dx, static_cast<const uint8_t*>(r.ptr)});
  }
  HostSinks& sinks;
};

Computer::Computer(const MachineConfig& cfg, HostSinks& sinks)
    : wiring_(std::make_unique<Wiring>(sinks)), m_(std::make_unique<Machine>(cfg)) {
  m_->wants_picture = [&sinks] { return sinks.wants_picture(); };
  m_->on_frame = [&sinks](const Picture& p) { sinks.picture(p); };
  m_->on_retrace = [&sinks] { sinks.retrace(); };
  m_->on_text = [&sinks](std::string_view s) { sinks.text(s); };
  m_->on_error_text = [&sinks](std::string_view s) { sinks.error_text(s); };
  m_->on_scene = [&sinks](std::string_view name, bool begin) { sinks.scene(name, begin); };
  // The machine gets a bare pointer; wiring_ is declared before m_, so the machine is destroyed
  // first and the pointer stays valid throughout its life.
  m_->midi = wiring_.get();
}

// Defined here because unique_ptr needs the complete Wiring and Machine types to delete them.
Computer::~Computer() = default;

bool Computer::trace_to(const std::string& path) {
  return m_->trace().open(path);
}

void Computer::schedule_song_key(int64_t units, uint8_t byte) {
  m_->schedule_song_key(units, byte);
}

Computer::Result Computer::run(Program program, const std::vector<std::string>& args) {
  Result r;
  // Attached for the run only: after it this thread holds nothing of the machine.
  Attach on(*m_);
  // Only a MachineFault becomes a Result; any other exception passes on to the caller, with the
  // machine detached on the way.
  try {
    r.status = program(*m_, args);
  } catch (const MachineFault& f) {
    m_->unwound();
    r.fault = f.what;
    r.status = 2;
  }
  return r;
}

void Computer::post_key(uint8_t byte) {
  if (!drop_keys_) m_->post_key(byte);
}

void Computer::set_time_source(TimeSource& t) {
  m_->set_time_source(t);
}

void Computer::request_end() {
  m_->request_end();
}

bool Computer::end_requested() const {
  return m_->end_requested();
}

uint64_t Computer::now_ns() const {
  return m_->now_ns();
}

std::optional<int64_t> Computer::song_units() const {
  return m_->song_units();
}

uint64_t Computer::frame_period_ns() const {
  // Picoseconds to nanoseconds, the fraction dropped: 16,683,333,333 ps gives 16,683,333 ns.
  return m_->vga().timing().frame_ps() / 1000;
}

Picture Computer::screen() const {
  m_->vga().latch_start();  // as the next frame takes it: a mode set since the last counts
  return m_->vga().compose();
}

bool Computer::trace_failed() const {
  return m_->trace().failed();
}

int Computer::trace_error() const {
  return m_->trace().error();
}

bool Computer::finish_trace() {
  return m_->trace().close();
}

}  // namespace pc
