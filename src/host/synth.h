// The synthesizer: FluidSynth with a General MIDI SoundFont, one render thread of its own
// (the caller's), and a reader that turns the driver's single bytes into channel messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/dcblock.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace host {

constexpr int kSampleRate = 44100;
constexpr double kDcCutoffHz = 5.0;

// The SoundFont to use: `option` when given, else the best General MIDI one installed;
// empty when there is none.
std::string find_soundfont(const std::string& option);

// Whether `path` is a SoundFont file at all (read only its first bytes); `err` says why not.
bool looks_like_soundfont(const std::string& path, std::string& err);

class Synth {
 public:
  // nullptr with `err` set when the SoundFont cannot be loaded.
  static std::unique_ptr<Synth> create(const std::string& soundfont, std::string& err);
  ~Synth();
  Synth(const Synth&) = delete;
  Synth& operator=(const Synth&) = delete;

  // One channel message (status 80h-EFh and its data bytes).
  void message(uint8_t status, uint8_t d1, uint8_t d2);
  // `frames` stereo frames, interleaved 16-bit, without a constant offset.
  void render(int16_t* out, int frames);

 private:
  Synth() = default;
  _fluid_hashtable_t* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;
  std::vector<float> left_, right_;
  DcBlock dc_left_{kDcCutoffHz, kSampleRate}, dc_right_{kDcCutoffHz, kSampleRate};
};

// Assembles channel messages from single MIDI bytes, with running status; system messages
// are dropped.
class MidiReader {
 public:
  // True when `b` completes a message, which is then in `msg`.
  bool feed(uint8_t b);
  uint8_t msg[3] = {0, 0, 0};

 private:
  uint8_t status_ = 0;
  int have_ = 0;
};

}  // namespace host
