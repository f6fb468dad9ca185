// The WAV renderer: on the virtual clock the sound is rendered in step with machine time, the
// synthesizer's work done on a thread of its own in the order the machine asked for it (the
// same calls in the same order, so the same samples). The machine keeps at most a second of
// song ahead of the synthesizer, so the work waiting stays small and an end comes soon.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "host/audio.h"
#include "host/worker.h"

namespace host {

class WavRenderer final : public Audio {
 public:
  explicit WavRenderer(const Config& c) : Audio(c) {}
  ~WavRenderer() override;

  void unmute(uint64_t t_ns) override;
  void advance(uint64_t t_ns) override;
  bool finish(uint64_t t_ns, bool natural_end, bool cut) override;
  bool failed() const override { return failed_.load(); }

  static constexpr uint64_t kLeadFrames = 2 * kSampleRate;  // how far the machine may be ahead
  // A driver call may carry a machine time a little before the retrace that came before it
  // (it is stamped when its interrupt is taken): keeping pace with the retraces stays this
  // far behind them, so that no call ever finds its moment already rendered.
  static constexpr uint64_t kHoldBackFrames = kSampleRate / 4;

 private:
  struct Job {
    enum Op : uint8_t { RenderTo, Message, Tail, StreamOn } op;
    bool audible;  // RenderTo: the synthesizer sounds (else silence); Tail: a natural end
    uint8_t msg[3];
    uint64_t frame;
    Synth* synth;
  };
  void prepared() override;
  void message(uint64_t t_ns, const uint8_t* msg) override;
  // Machine thread: hands the work to the synthesizer's thread.
  void render_to(uint64_t frame);
  void post(const Job& j);
  // The synthesizer's thread.
  void run(const Job& j);
  void render_now(uint64_t frame, Synth* synth);
  void render_tail(Synth* synth, bool natural_end);
  void write(const int16_t* frames, size_t n);
  void silence(size_t n);

  std::unique_ptr<Worker<Job>> worker_;  // there while there is a file to write
  std::vector<int16_t> chunk_;
  uint64_t rendered_ = 0;   // the synthesizer's thread: frames written so far
  bool streaming_ = false;  // the synthesizer's thread: the WAV and the stream have begun
  std::mutex mu_;
  std::condition_variable caught_up_;
  uint64_t done_ = 0;  // under mu_: rendered_ as the machine thread may see it
  std::atomic<bool> cut_{false}, failed_{false};
};

}  // namespace host
