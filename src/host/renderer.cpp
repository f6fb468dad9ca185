/*
 * Turns calls stamped with machine time into jobs for one worker thread, which alone runs the
 * synthesizer and writes the samples. Each message is preceded by a render up to its own frame, so
 * it takes effect exactly there. Progress comes back through done_, under mu_, and holds the
 * machine thread when it gets too far ahead.
 */
#include "host/renderer.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {
constexpr int kChunk = 4096;
}  // namespace

WavRenderer::~WavRenderer() {
  // Set first, so that waiting jobs other than a tail return at once. The worker then goes before
  // the members its jobs use, some of which are declared after it and would be destroyed sooner.
  cut_ = true;
  worker_.reset();
}

void WavRenderer::prepared() {
  streaming_ = !cfg_.muted;
  if (wav_.is_open() || stream_.is_open())
    worker_ = std::make_unique<Worker<Job>>("vq-synth", [this](const Job& j) { run(j); });
}

void WavRenderer::post(const Job& j) {
  if (worker_) worker_->post(j);
}

// The WAV and the stream (a recording's sound) begin where the sound is heard: a run that
// starts late writes nothing of the way there.
void WavRenderer::unmute(uint64_t t_ns) {
  // Rendered while muted_ still holds, and queued ahead of StreamOn: these frames advance
  // rendered_ but reach no output.
  render_to(frame_of(t_ns));
  post(Job{Job::StreamOn, false, {}, 0, nullptr});
  muted_ = false;
}

void WavRenderer::message(uint64_t t_ns, const uint8_t* msg) {
  render_to(frame_of(t_ns));
  post(Job{Job::Message, true, {msg[0], msg[1], msg[2]}, 0, synth_.get()});
}

void WavRenderer::advance(uint64_t t_ns) {
  const uint64_t f = frame_of(t_ns);
  // The comparison also keeps the unsigned subtraction from wrapping near the start.
  if (f > kHoldBackFrames) render_to(f - kHoldBackFrames);
}

void WavRenderer::render_to(uint64_t frame) {
  post(Job{Job::RenderTo, !muted_ && synth_, {}, frame, synth_.get()});
  if (!worker_ || frame <= kLeadFrames) return;
  // The synthesizer renders in chunks and says so after each: the wait is short.
  std::unique_lock lk(mu_);
  // A failed write ends the wait too, since nothing may be gained by pacing a run about to end.
  caught_up_.wait(lk, [&] { return done_ + kLeadFrames >= frame || failed_.load(); });
}

void WavRenderer::run(const Job& j) {
  if (cut_.load() && j.op != Job::Tail) return;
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
    case Job::StreamOn:
      streaming_ = true;
      return;
  }
}

void WavRenderer::write(const int16_t* frames, size_t n) {
  if (!streaming_) return;
  wav_.write(frames, n);
  stream_.write(frames, n);
  if (wav_.failed() || stream_.failed()) failed_ = true;
}

void WavRenderer::silence(size_t n) {
  if (!streaming_) return;
  wav_.silence(n);
  stream_.silence(n);
  if (wav_.failed() || stream_.failed()) failed_ = true;
}

void WavRenderer::render_now(uint64_t frame, Synth* synth) {
  if (frame <= rendered_) return;
  // Without a synthesizer the whole gap is passed in one step, and the loop below is skipped.
  if (!synth) {
    silence(frame - rendered_);
    rendered_ = frame;
  }
  chunk_.resize(2 * kChunk);
  while (synth && rendered_ < frame && !cut_.load()) {
    // A gap of 10000 frames goes as 4096, 4096 and 1808, with done_ published after each.
    const int n = int(std::min<uint64_t>(kChunk, frame - rendered_));
    synth->render(chunk_.data(), n);
    write(chunk_.data(), size_t(n));
    rendered_ += uint64_t(n);
    {
      std::lock_guard lk(mu_);
      done_ = rendered_;
    }
    caught_up_.notify_all();
  }
  std::lock_guard lk(mu_);
  done_ = rendered_;
  caught_up_.notify_all();
}

void WavRenderer::render_tail(Synth* synth, bool natural_end) {
  std::vector<int16_t> buf(2 * 1024);
  if (natural_end) {
    for (int done = 0; done < kMaxReleaseFrames; done += 1024) {
      synth->render(buf.data(), 1024);
      write(buf.data(), 1024);
      // A silent block ends the tail without a fade; reaching kMaxReleaseFrames still ringing
      // falls through to it.
      if (silent(buf.data(), 1024)) return;
    }
  }
  // Cut short (or still ringing): fade out rather than stop with a step.
  for (int done = 0; done < kFadeFrames;) {
    const int n = std::min(1024, kFadeFrames - done);
    synth->render(buf.data(), n);
    for (int i = 0; i < n; ++i) {
      // The position counts across blocks, so the second block goes on at 1025 instead of
      // restarting the fade.
      const double g = fade_gain(done + i + 1);
      buf[2 * i] = int16_t(std::lround(buf[2 * i] * g));
      buf[2 * i + 1] = int16_t(std::lround(buf[2 * i + 1] * g));
    }
    write(buf.data(), size_t(n));
    done += n;
  }
}

bool WavRenderer::finish(uint64_t t_ns, bool natural_end, bool cut) {
  if (cut) {
    cut_ = true;  // what was rendered stays; the fade follows it
  } else {
    render_to(frame_of(t_ns));
  }
  if (worker_) {
    if (!muted_ && synth_) worker_->post(Job{Job::Tail, natural_end && !cut, {}, 0, synth_.get()});
    // Every queued write must be done before the outputs are closed below.
    worker_->drain();
  }
  const bool wav_ok = wav_.close();
  stream_.close();
  return wav_ok;
}

}  // namespace host
