#include "host/audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace host {

namespace {
constexpr int kDeviceFrames = 512;  // 11.6 ms a callback
// Events are placed this far ahead of the frames being played: the device's buffer plus
// room for the machine thread's own jitter (17 ms); with 512-frame buffers 41 ms in all.
constexpr int64_t kJitterFrames = 768;
constexpr int kChunk = 4096;
// How a run that stops mid-note ends its sound, and how long the last notes may ring on.
constexpr int kFadeFrames = Audio::kFadeFrames;
constexpr int kMaxReleaseFrames = kSampleRate * 4;
constexpr int kSilentLevel = 1;  // |sample| at or below: silence

bool silent(const int16_t* s, int frames) {
  for (int i = 0; i < 2 * frames; ++i)
    if (s[i] > kSilentLevel || s[i] < -kSilentLevel) return false;
  return true;
}

// Libraries below SDL's audio (ALSA, JACK) print their own errors when there is no sound
// card; the host says it once in its own words.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(2);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
    }
  }

 private:
  int saved_ = -1;
};

uint64_t frame_of(uint64_t t_ns) {
  return uint64_t((unsigned __int128)t_ns * kSampleRate / 1000000000ull);
}
}  // namespace

std::unique_ptr<Audio> Audio::open(const Config& c, std::string& err) {
  std::unique_ptr<Audio> a(new Audio);
  a->cfg_ = c;
  a->muted_ = c.muted;
  if (!c.wav.empty()) {
    if (!a->wav_.open(c.wav, kSampleRate)) {
      err = "cannot write the audio file " + c.wav;
      return nullptr;
    }
    a->wav_open_ = true;
  }
  if (!c.soundfont.empty()) {
    // Asked for by name: a file that does not load is the user's mistake, said at once.
    a->tried_load_ = true;
    a->synth_ = Synth::create(c.soundfont, err);
    if (!a->synth_) return nullptr;
    a->instruments_ = true;
    a->live_.store(a->synth_.get(), std::memory_order_release);
  }
  QuietStderr quiet;
  if (c.device && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = &Audio::callback;
    want.userdata = a.get();
    a->dev_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (a->dev_) {
      a->lead_ = have.samples + kJitterFrames;
      SDL_PauseAudioDevice(a->dev_, 0);
    } else {
      a->dev_error_ = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  } else if (c.device) {
    a->dev_error_ = SDL_GetError();
  }
  if (!a->dev_ && a->wav_open_) {
    Audio* self = a.get();
    a->worker_ = std::make_unique<Worker<Job>>("vq-synth", [self](const Job& j) { self->run(j); });
  }
  return a;
}

Audio::~Audio() {
  if (loader_.joinable()) loader_.join();
  worker_.reset();
  if (dev_) {
    QuietStderr quiet;
    SDL_CloseAudioDevice(dev_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  live_ = nullptr;
}

void Audio::load_instruments() {
  if (tried_load_) return;
  tried_load_ = true;
  if (!dev_error_.empty() && !wav_open_) {
    std::fprintf(stderr, "velvetquarry: no audio device (%s); the music stays silent\n",
                 dev_error_.c_str());
    return;
  }
  const std::string path = find_soundfont(cfg_.soundfont);
  if (path.empty()) {
    std::fprintf(stderr,
                 "velvetquarry: no General MIDI SoundFont found (install the Debian package "
                 "fluid-soundfont-gm, or give --soundfont FILE); the music stays silent\n");
    return;
  }
  auto load = [this, path] {
    std::string err;
    std::unique_ptr<Synth> s = Synth::create(path, err);
    if (!s) {
      std::fprintf(stderr, "velvetquarry: %s; the music stays silent\n", err.c_str());
      return false;
    }
    synth_ = std::move(s);
    live_.store(synth_.get(), std::memory_order_release);
    return true;
  };
  if (dev_) {
    // On the device the SoundFont loads beside the machine, whose clock would otherwise stand
    // still meanwhile; what is sent before it is ready waits in the queue.
    instruments_ = true;
    loader_ = std::thread(load);
    return;
  }
  instruments_ = load();
}

void Audio::midi_call(uint64_t t_ns, const pc::MidiCall& c) {
  if (c.function == pc::kMidiLoadPatches) {
    load_instruments();
    return;
  }
  if (c.function == pc::kMidiReset && instruments_ && !muted_) {
    // The driver's reset lets every note go; their release rings on.
    notes_off(t_ns, 123);
    return;
  }
  if (c.function != pc::kMidiByte || !reader_.feed(uint8_t(c.cx))) return;
  const uint8_t* msg = reader_.msg;
  // Before the audible start notes are dropped; everything else sets up the channels.
  if (muted_ && (msg[0] & 0xF0) == 0x90 && msg[2] != 0) return;
  if (!instruments_) return;
  if (dev_) {
    queue(t_ns, msg);
    return;
  }
  render_to(frame_of(t_ns));
  send(msg);
}

void Audio::notes_off(uint64_t t_ns, uint8_t controller) {
  for (uint8_t ch = 0; ch < 16; ++ch) {
    const uint8_t off[3] = {uint8_t(0xB0 | ch), controller, 0};
    if (dev_)
      queue(t_ns, off);
    else {
      render_to(frame_of(t_ns));
      send(off);
    }
  }
}

void Audio::mute(uint64_t t_ns) {
  if (instruments_ && !muted_) notes_off(t_ns, 120);  // all sound off: no release either
  muted_ = true;
}

void Audio::unmute(uint64_t t_ns) {
  if (!dev_) render_to(frame_of(t_ns));
  muted_ = false;
}

void Audio::render_to(uint64_t frame) {
  if (worker_) worker_->post(Job{Job::RenderTo, !muted_ && synth_, {}, frame, synth_.get()});
}

void Audio::send(const uint8_t* msg) {
  if (worker_) worker_->post(Job{Job::Message, true, {msg[0], msg[1], msg[2]}, 0, synth_.get()});
}

void Audio::run(const Job& j) {
  switch (j.op) {
    case Job::RenderTo:
      render_now(j.frame, j.audible ? j.synth : nullptr);
      return;
    case Job::Message:
      j.synth->message(j.msg[0], j.msg[1], j.msg[2]);
      return;
    case Job::Tail:
      render_tail(j.synth, j.audible);
      return;
  }
}

void Audio::render_now(uint64_t frame, Synth* synth) {
  if (frame <= rendered_) return;
  if (!synth) {
    wav_.silence(frame - rendered_);
    rendered_ = frame;
    return;
  }
  chunk_.resize(2 * kChunk);
  while (rendered_ < frame) {
    const int n = int(std::min<uint64_t>(kChunk, frame - rendered_));
    synth->render(chunk_.data(), n);
    wav_.write(chunk_.data(), size_t(n));
    rendered_ += uint64_t(n);
  }
}

void Audio::render_tail(Synth* synth, bool natural_end) {
  std::vector<int16_t> buf(2 * 1024);
  if (natural_end) {
    for (int done = 0; done < kMaxReleaseFrames; done += 1024) {
      synth->render(buf.data(), 1024);
      wav_.write(buf.data(), 1024);
      if (silent(buf.data(), 1024)) return;
    }
  }
  // Cut short (or still ringing): fade out rather than stop with a step.
  for (int done = 0; done < kFadeFrames;) {
    const int n = std::min(1024, kFadeFrames - done);
    synth->render(buf.data(), n);
    for (int i = 0; i < n; ++i) {
      const double g = 1.0 - double(done + i + 1) / kFadeFrames;
      buf[2 * i] = int16_t(std::lround(buf[2 * i] * g));
      buf[2 * i + 1] = int16_t(std::lround(buf[2 * i + 1] * g));
    }
    wav_.write(buf.data(), size_t(n));
    done += n;
  }
}

bool Audio::finish(uint64_t t_ns, bool natural_end) {
  if (loader_.joinable()) loader_.join();
  if (worker_) {
    render_to(frame_of(t_ns));
    if (!muted_ && synth_) worker_->post(Job{Job::Tail, natural_end, {}, 0, synth_.get()});
    worker_->drain();
  } else if (dev_ && live_.load() && !(pause_ && pause_->paused())) {
    // The device plays on until the ending has run its course.
    ending_ = natural_end ? 2 : 1;
    const int64_t limit = played_.load() + lead_ + kMaxReleaseFrames + kFadeFrames;
    // A device that stops asking for sound must not hold up the end.
    const uint64_t until =
        SDL_GetTicks64() + uint64_t(limit - played_.load()) * 1000 / kSampleRate + 500;
    while (!silent_.load() && played_.load() < limit && SDL_GetTicks64() < until) SDL_Delay(5);
  }
  if (dev_) SDL_LockAudioDevice(dev_);
  const bool was_open = wav_open_;
  wav_open_ = false;
  const bool ok = !was_open || wav_.close();
  if (dev_) SDL_UnlockAudioDevice(dev_);
  return ok;
}

// --- device mode ---------------------------------------------------------------------------

void Audio::queue(uint64_t t_ns, const uint8_t* msg) {
  const int64_t now = played_.load();
  int64_t f = anchored_ ? anchor_frame_ + int64_t(frame_of(t_ns - anchor_t_)) : 0;
  // Start, or come back after a pause or a clock switch, a fixed lead ahead of the device.
  if (!anchored_ || t_ns < anchor_t_ || f < now || f > now + 4 * lead_) {
    anchored_ = true;
    anchor_t_ = t_ns;
    anchor_frame_ = now + lead_;
    f = anchor_frame_;
  } else if (f - now > lead_ + 512 + 441) {
    anchor_frame_ -= 2;  // the device's clock runs slow against the host's: follow it
  } else if (f - now < lead_ - 1024) {
    anchor_frame_ += 2;
  }
  std::lock_guard lk(mu_);
  events_.push_back(Event{f, {msg[0], msg[1], msg[2]}});
}

void Audio::callback(void* self, uint8_t* stream, int len) {
  static_cast<Audio*>(self)->play(reinterpret_cast<int16_t*>(stream), len / 4);
}

void Audio::play(int16_t* out, int frames) {
  Synth* s = live_.load(std::memory_order_acquire);
  const int64_t start = played_.load();
  int done = 0;
  if (s && !(pause_ && pause_->paused())) {
    std::unique_lock lk(mu_);
    while (done < frames) {
      int64_t next = start + frames;
      if (!events_.empty()) next = std::min(next, std::max(events_.front().frame, start + done));
      const int n = int(next - (start + done));
      if (n > 0) {
        lk.unlock();
        s->render(out + 2 * done, n);
        lk.lock();
        done += n;
      }
      while (!events_.empty() && events_.front().frame <= start + done) {
        const Event e = events_.front();
        events_.pop_front();
        s->message(e.msg[0], e.msg[1], e.msg[2]);
      }
    }
  } else {
    std::fill(out, out + 2 * frames, int16_t(0));
  }
  // The file ends with the block that completes the ending.
  const bool was_silent = silent_.load();
  if (ending_.load() && shape_end(out, frames)) silent_ = true;
  if (wav_open_ && !was_silent) wav_.write(out, size_t(frames));
  played_.store(start + frames);
}

bool Audio::shape_end(int16_t* out, int frames) {
  if (silent_.load()) {
    std::fill(out, out + 2 * frames, int16_t(0));
    return true;
  }
  // What was sent before the end still plays (a lead's worth); then the fade, or first the
  // release of the last notes until they fall silent.
  if (fade_start_ < 0) fade_start_ = lead_ + (ending_.load() == 2 ? kMaxReleaseFrames : 0);
  if (ending_.load() == 2 && end_pos_ >= lead_ && end_pos_ + frames <= fade_start_ &&
      silent(out, frames)) {
    end_pos_ += frames;
    return true;
  }
  for (int i = 0; i < frames; ++i) {
    const int64_t k = end_pos_ + i + 1 - fade_start_;
    const double g = k <= 0 ? 1.0 : k >= kFadeFrames ? 0.0 : 1.0 - double(k) / kFadeFrames;
    out[2 * i] = int16_t(std::lround(out[2 * i] * g));
    out[2 * i + 1] = int16_t(std::lround(out[2 * i + 1] * g));
  }
  end_pos_ += frames;
  return end_pos_ >= fade_start_ + kFadeFrames;
}

}  // namespace host
