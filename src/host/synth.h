// The synthesizer: FluidSynth with a General MIDI SoundFont, rendered on the caller's thread
// and helpers of its own, and a reader that turns the driver's single bytes into channel
// messages.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/dcblock.h"
#include "host/songpresets.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace host {

constexpr int kSampleRate = 44100;
constexpr double kDcCutoffHz = 5.0;

// The SoundFont to use: `option` when given, else the best General MIDI one installed;
// empty when there is none.
std::string find_soundfont(const std::string& option);

// Whether `path` is a SoundFont file at all (read only its first bytes); `err` says why not.
// `compressed`, when given, says whether its samples are Ogg Vorbis (version 3).
bool looks_like_soundfont(const std::string& path, std::string& err, bool* compressed = nullptr);

// The notes in groups, each a FluidSynth of its own, rendered on the caller's thread (and
// helpers, when asked for) and summed in a fixed order: every group gets the same render calls in
// the same order, so the samples are the same on every run however the threads are scheduled.
// Every group knows every channel's settings; a note plays in its key's group. The effects are
// linear, so the groups' reverb and chorus add up to about those of one synthesizer (the
// song's WAV differs from one synthesizer's by 49 dB below the music).
class Synth {
 public:
  static constexpr int kGroups = 4;
  // The group that plays key `key` on channel `chan`.
  static int group_of(int chan, int key);

  // Who renders: the groups on helper threads beside the caller, or the caller alone, a
  // real-time thread that must not wait for threads which may get no core, nor for the file.
  // That one is one synthesizer with the groups' voices (four would cost it three more
  // loads and effects for nothing), and holds no samples until preload().
  enum class Threads { kHelpers, kCallerOnly };
  // nullptr with `err` set when the SoundFont cannot be loaded.
  static std::unique_ptr<Synth> create(const std::string& soundfont, std::string& err,
                                       Threads threads = Threads::kHelpers);
  // The caller alone, before its first render: loads the samples of the song's presets and
  // gives its default channels their preset, so that the song's program changes find their
  // samples there; with no song, every sample and every channel's default. A preset the
  // song did not say it selects is loaded when selected, on the rendering thread.
  void preload(const SongPresets* song);
  ~Synth();
  Synth(const Synth&) = delete;
  Synth& operator=(const Synth&) = delete;

  // One channel message (status 80h-EFh and its data bytes).
  void message(uint8_t status, uint8_t d1, uint8_t d2);
  // `frames` stereo frames, interleaved 16-bit, without a constant offset.
  void render(int16_t* out, int frames);

 private:
  struct Group {
    _fluid_hashtable_t* settings = nullptr;
    _fluid_synth_t* synth = nullptr;
    int font = -1;
    std::vector<float> left, right;
    bool load(const std::string& soundfont, bool as_selected, bool defaults, int polyphony);
    void render(int frames);
  };
  Synth() = default;
  void serve();  // a helper thread: renders groups whenever some are left unclaimed
  // Renders unclaimed groups of the current call until none are left (`lk` on mu_).
  void claim_and_render(std::unique_lock<std::mutex>& lk);

  std::vector<Group> groups_;  // kGroups, or one for the caller alone (never resized)
  std::vector<std::thread> helpers_;
  std::mutex mu_;
  std::condition_variable asked_, done_;
  int frames_ = 0;   // of the current render call
  size_t next_ = 0;  // the next group to claim in it (all claimed: groups_.size())
  int left_ = 0;     // its groups not yet rendered
  bool quit_ = false;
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
