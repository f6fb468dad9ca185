#include "host/player.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {

namespace {
constexpr int kDeviceFrames = 512;  // 11.6 ms a callback
// Events are placed this far ahead of the frames being played: the device's buffer plus
// room for the machine thread's own jitter (17 ms); with 512-frame buffers 41 ms in all.
constexpr int64_t kJitterFrames = 768;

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
}  // namespace

std::unique_ptr<DevicePlayer> DevicePlayer::start(const Config& c) {
  std::unique_ptr<DevicePlayer> p(new DevicePlayer(c));
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    p->dev_error_ = SDL_GetError();
    return p;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = &DevicePlayer::callback;
  want.userdata = p.get();
  p->dev_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (p->dev_) {
    p->lead_ = have.samples + kJitterFrames;
  } else {
    p->dev_error_ = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  return p;
}

void DevicePlayer::prepared() {
  // A SoundFont asked for by name is there, without samples yet.
  waiting_for_song_ = synth_ != nullptr;
  wav_open_ = wav_.is_open();
  if (dev_) SDL_PauseAudioDevice(dev_, 0);
}

DevicePlayer::~DevicePlayer() {
  if (loader_.joinable()) loader_.join();
  if (dev_) {
    QuietStderr quiet;
    SDL_CloseAudioDevice(dev_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  live_ = nullptr;
}

void DevicePlayer::load_instruments() {
  if (!dev_) {
    if (!wav_.is_open())
      std::fprintf(stderr, "velvetquarry: no audio device (%s); the music stays silent\n",
                   dev_error_.c_str());
    return;
  }
  // The SoundFont loads beside the machine, whose clock would otherwise stand still
  // meanwhile, once the tracks have said what the song selects; what is sent before it is
  // ready waits in the queue.
  instruments_ = true;
  waiting_for_song_ = true;
}

void DevicePlayer::tracks_done() {
  if (waiting_for_song_) start_loader(&song_);
}

void DevicePlayer::start_loader(const SongPresets* song) {
  waiting_for_song_ = false;
  loader_ = std::thread([this, has_song = song != nullptr, song = song ? *song : SongPresets()] {
    if (!synth_) synth_ = load_synth();
    if (synth_) synth_->preload(has_song ? &song : nullptr);
    live_.store(synth_.get(), std::memory_order_release);
  });
}

void DevicePlayer::message(uint64_t t_ns, const uint8_t* msg) {
  if (!dev_) return;
  // A song that gave the driver no tracks gets every sample when it begins.
  if (waiting_for_song_ && ((msg[0] & 0xF0) == 0xC0 || ((msg[0] & 0xF0) == 0x90 && msg[2])))
    start_loader(nullptr);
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

bool DevicePlayer::finish(uint64_t, bool natural_end, bool) {
  if (loader_.joinable()) loader_.join();
  if (dev_ && live_.load() && !(pause_ && pause_->paused())) {
    // The device plays on until the ending has run its course.
    ending_ = natural_end ? 2 : 1;
    const int64_t limit = played_.load() + lead_ + kMaxReleaseFrames + kFadeFrames;
    // A device that stops asking for sound must not hold up the end.
    const uint64_t until =
        SDL_GetTicks64() + uint64_t(limit - played_.load()) * 1000 / kSampleRate + 500;
    while (!silent_.load() && played_.load() < limit && SDL_GetTicks64() < until) SDL_Delay(5);
  }
  if (dev_) SDL_LockAudioDevice(dev_);
  wav_open_ = false;
  const bool ok = wav_.close();
  if (dev_) SDL_UnlockAudioDevice(dev_);
  return ok;
}

void DevicePlayer::callback(void* self, uint8_t* stream, int len) {
  static_cast<DevicePlayer*>(self)->play(reinterpret_cast<int16_t*>(stream), len / 4);
}

void DevicePlayer::play(int16_t* out, int frames) {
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
  if (wav_open_ && !was_silent) {
    wav_.write(out, size_t(frames));
    if (wav_.failed()) failed_ = true;
  }
  played_.store(start + frames);
}

bool DevicePlayer::shape_end(int16_t* out, int frames) {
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
    const double g = fade_gain(end_pos_ + i + 1 - fade_start_);
    out[2 * i] = int16_t(std::lround(out[2 * i] * g));
    out[2 * i + 1] = int16_t(std::lround(out[2 * i + 1] * g));
  }
  end_pos_ += frames;
  return end_pos_ >= fade_start_ + kFadeFrames;
}

}  // namespace host
