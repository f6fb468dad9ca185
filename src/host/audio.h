// The host's ear on the resident MIDI driver: every byte is sounded at the machine time it
// was sent. On the virtual clock the audio is rendered in step with machine time (so a run
// gives the same samples every time); on the real clock an SDL audio device plays it with
// the events placed at their sample positions a fixed latency ahead.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/realtime.h"
#include "host/synth.h"
#include "host/wav.h"
#include "host/worker.h"
#include "pc/computer.h"

namespace host {

class Audio {
 public:
  struct Config {
    std::string soundfont;  // as given on the command line (empty: the best installed)
    std::string wav;        // empty: no file
    bool device = false;    // play on the SDL audio device
    bool muted = false;     // silent until unmute()
  };
  // nullptr with `err` set when the WAV file cannot be written or the SoundFont asked for
  // cannot be loaded.
  static std::unique_ptr<Audio> open(const Config& c, std::string& err);
  ~Audio();

  // A run cut short ends its sound with a fade this long.
  static constexpr int kFadeFrames = kSampleRate / 40;  // 25 ms

  // A call of the resident MIDI driver, at machine time `t_ns`.
  void midi_call(uint64_t t_ns, const pc::MidiCall& c);
  // Machine thread: notes sound from machine time `t_ns` on.
  void unmute(uint64_t t_ns);
  // Machine thread: every note stops at machine time `t_ns`, and none sounds until unmute()
  // (the machine is started again).
  void mute(uint64_t t_ns);
  // Machine thread, after the run: the rest of the audio up to `t_ns`, then either the
  // release of the last notes to silence (`natural_end`) or a short fade, and the file closed.
  bool finish(uint64_t t_ns, bool natural_end);
  bool has_device() const { return dev_ != 0; }
  // The device falls silent while `clock` is paused, so that held notes freeze with the
  // machine.
  void follow_pause(const RealTime* clock) { pause_ = clock; }

 private:
  struct Event {
    int64_t frame;
    uint8_t msg[3];
  };
  // Offline, the synthesizer's work in the order the machine asked for it, done on a thread
  // of its own: the same calls in the same order, so the same samples.
  struct Job {
    enum Op : uint8_t { RenderTo, Message, Tail } op;
    bool audible;  // RenderTo: the synthesizer sounds (else silence); Tail: a natural end
    uint8_t msg[3];
    uint64_t frame;
    Synth* synth;
  };
  Audio() = default;
  void load_instruments();
  // Offline, on the machine thread: hands the work to the synthesizer's thread.
  void render_to(uint64_t frame);
  void send(const uint8_t* msg);
  // A control change to every channel at `t_ns` (123: all notes off, 120: all sound off).
  void notes_off(uint64_t t_ns, uint8_t controller);
  // Offline, on the synthesizer's thread.
  void run(const Job& j);
  void render_now(uint64_t frame, Synth* synth);
  void render_tail(Synth* synth, bool natural_end);
  // The end's gain on the device: true once the output has reached silence.
  bool shape_end(int16_t* out, int frames);
  void queue(uint64_t t_ns, const uint8_t* msg);
  static void callback(void* self, uint8_t* stream, int len);
  void play(int16_t* out, int frames);

  Config cfg_;
  bool tried_load_ = false;
  bool instruments_ = false;  // machine thread: a synthesizer is there, or on its way
  std::thread loader_;        // on the device: the SoundFont loading
  std::unique_ptr<Synth> synth_;
  std::atomic<Synth*> live_{nullptr};  // the device thread's view of synth_
  MidiReader reader_;
  WavWriter wav_;
  bool wav_open_ = false;
  bool muted_ = false;
  uint64_t rendered_ = 0;  // offline, the synthesizer's thread: frames written so far
  std::vector<int16_t> chunk_;
  std::unique_ptr<Worker<Job>> worker_;  // offline with a WAV file

  // Device mode.
  uint32_t dev_ = 0;
  std::string dev_error_;  // why the device asked for did not open
  const RealTime* pause_ = nullptr;
  std::mutex mu_;
  std::deque<Event> events_;
  std::atomic<int64_t> played_{0};  // frames handed to the device
  int64_t lead_ = 0;                // frames between an event's placement and the device's position
  bool anchored_ = false;
  std::atomic<int> ending_{0};  // 0 playing, 1 fading out, 2 releasing to silence
  std::atomic<bool> silent_{false};
  int64_t end_pos_ = 0;      // device thread: frames into the ending
  int64_t fade_start_ = -1;  // device thread: where the fade begins
  uint64_t anchor_t_ = 0;
  int64_t anchor_frame_ = 0;
};

}  // namespace host
