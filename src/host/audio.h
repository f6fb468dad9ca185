// The host's ear on the resident MIDI driver: every byte is sounded at the machine time it
// was sent. Two sinks share what is here (the driver's calls turned into channel messages,
// the SoundFont found and loaded once, the start muted, the files): on the virtual clock the
// WAV renderer renders the sound in step with machine time (the same samples every run); on
// the real clock the device player plays it on an SDL audio device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/realtime.h"
#include "host/synth.h"
#include "host/wav.h"
#include "pc/computer.h"

namespace host {

class Audio {
 public:
  struct Config {
    std::string soundfont;  // as given on the command line (empty: the best installed)
    std::string wav;        // empty: no file
    bool device = false;    // play on the SDL audio device
    bool muted = false;     // silent until unmute()
    int stream_fd = -1;     // also bare samples to this descriptor, which it owns (-1: none)
    bool endless = false;   // the run has no end of its own: the WAV may outgrow 4 GiB
  };
  virtual ~Audio() = default;
  // Once, first: the files opened and a SoundFont asked for by name loaded; false with `err`
  // set.
  bool prepare(std::string& err);

  // A run cut short ends its sound with a fade this long.
  static constexpr int kFadeFrames = kSampleRate / 40;  // 25 ms

  // A call of the resident MIDI driver, at machine time `t_ns`.
  void midi_call(uint64_t t_ns, const pc::MidiCall& c);
  // Machine thread: notes sound from machine time `t_ns` on.
  virtual void unmute(uint64_t t_ns) = 0;
  // Machine thread: every note stops at machine time `t_ns`, and none sounds until unmute()
  // (the machine is started again).
  void mute(uint64_t t_ns);
  // Machine thread: machine time has come to `t_ns` (the renderer keeps pace with it).
  virtual void advance(uint64_t) {}
  // Machine thread, after the run: the rest of the audio up to `t_ns`, then either the
  // release of the last notes to silence (`natural_end`) or a short fade, and the files
  // closed; true unless the WAV file could not be written. `cut`: a signal ended the run, so
  // the sound ends where it has got to.
  virtual bool finish(uint64_t t_ns, bool natural_end, bool cut = false) = 0;
  // A write to one of the outputs has failed.
  virtual bool failed() const = 0;
  // The errno of the WAV file's failed write (0: none).
  int wav_error() const { return wav_.error(); }
  virtual bool has_device() const { return false; }
  // The device falls silent while `clock` is paused, so that held notes freeze with the
  // machine.
  virtual void follow_pause(const RealTime*) {}

 protected:
  explicit Audio(const Config& c) : cfg_(c), muted_(c.muted) {}
  // After a successful prepare().
  virtual void prepared() {}
  // A control change to every channel at `t_ns` (123: all notes off, 120: all sound off).
  void notes_off(uint64_t t_ns, uint8_t controller);
  // Machine thread: a channel message at machine time `t_ns`.
  virtual void message(uint64_t t_ns, const uint8_t* msg) = 0;
  // On the driver's request to load patches: `instruments_` set when a synthesizer is there
  // or on its way.
  virtual void load_instruments();
  // Machine thread: the driver has the song's last track; `song_` holds what they select.
  virtual void tracks_done() {}
  // The SoundFont found and loaded; nullptr when there is none (said on stderr).
  std::unique_ptr<Synth> load_synth() const;
  // Who renders the synthesizer's groups for this sink.
  virtual Synth::Threads synth_threads() const { return Synth::Threads::kHelpers; }

  static uint64_t frame_of(uint64_t t_ns) {
    return uint64_t((unsigned __int128)t_ns * kSampleRate / 1000000000ull);
  }
  // The fade's gain `k` frames into it (1 before, 0 after).
  static double fade_gain(int64_t k) {
    return k <= 0 ? 1.0 : k >= kFadeFrames ? 0.0 : 1.0 - double(k) / kFadeFrames;
  }
  static bool silent(const int16_t* s, int frames);

  static constexpr int kMaxReleaseFrames = kSampleRate * 4;  // the last notes' longest ring

  Config cfg_;
  bool muted_;
  bool tried_load_ = false;
  bool instruments_ = false;  // machine thread: a synthesizer is there, or on its way
  std::unique_ptr<Synth> synth_;
  SongPresets song_;
  WavWriter wav_, stream_;

 private:
  MidiReader reader_;
};

}  // namespace host
