// The device player: on the real clock an SDL audio device plays the sound, the events placed
// at their sample positions a fixed latency ahead; what it plays also goes to the WAV file.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/audio.h"

namespace host {

class DevicePlayer final : public Audio {
 public:
  // The device opened; without one (has_device() false) it stays silent and says why once,
  // when the song would begin.
  static std::unique_ptr<DevicePlayer> start(const Config& c);
  ~DevicePlayer() override;

  void unmute(uint64_t) override { muted_ = false; }
  bool finish(uint64_t t_ns, bool natural_end, bool cut) override;
  bool failed() const override { return failed_.load(); }
  bool has_device() const override { return dev_ != 0; }
  void follow_pause(const RealTime* clock) override { pause_ = clock; }

 private:
  struct Event {
    int64_t frame;
    uint8_t msg[3];
  };
  explicit DevicePlayer(const Config& c) : Audio(c) {}
  void prepared() override;
  void load_instruments() override;
  void tracks_done() override;
  // The samples loaded beside the machine, those the song selects (`song`) or all, and then
  // the synthesizer handed to the device.
  void start_loader(const SongPresets* song);
  // The device's callback renders: it waits for no other thread.
  Synth::Threads synth_threads() const override { return Synth::Threads::kCallerOnly; }
  void message(uint64_t t_ns, const uint8_t* msg) override;
  static void callback(void* self, uint8_t* stream, int len);
  // The device's thread.
  void play(int16_t* out, int frames);
  // The end's gain: true once the output has reached silence.
  bool shape_end(int16_t* out, int frames);

  std::thread loader_;                 // the SoundFont loading beside the machine
  bool waiting_for_song_ = false;      // machine thread: the loading waits for the tracks
  std::atomic<Synth*> live_{nullptr};  // the device thread's view of synth_
  uint32_t dev_ = 0;
  std::string dev_error_;  // why the device asked for did not open
  const RealTime* pause_ = nullptr;
  std::mutex mu_;
  std::deque<Event> events_;
  std::atomic<int64_t> played_{0};  // frames handed to the device
  int64_t lead_ = 0;                // frames between an event's placement and the device's position
  bool anchored_ = false;
  uint64_t anchor_t_ = 0;
  int64_t anchor_frame_ = 0;
  std::atomic<int> ending_{0};  // 0 playing, 1 fading out, 2 releasing to silence
  std::atomic<bool> silent_{false}, failed_{false};
  bool wav_open_ = false;    // under the device's lock
  int64_t end_pos_ = 0;      // device thread: frames into the ending
  int64_t fade_start_ = -1;  // device thread: where the fade begins
};

}  // namespace host
