#include "host/audio.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace host {

namespace {
constexpr int kSilentLevel = 1;  // |sample| at or below: silence
}  // namespace

bool Audio::prepare(std::string& err) {
  if (cfg_.stream_fd >= 0) stream_.open_raw(cfg_.stream_fd);
  if (!cfg_.wav.empty() && !wav_.open(cfg_.wav, kSampleRate, cfg_.endless)) {
    err = "cannot write the audio file " + cfg_.wav + " (" + std::strerror(wav_.error()) + ")";
    return false;
  }
  if (!cfg_.soundfont.empty()) {
    // Asked for by name: a file that does not load is the user's mistake, said at once.
    tried_load_ = true;
    synth_ = Synth::create(cfg_.soundfont, err, synth_threads());
    if (!synth_) return false;
    instruments_ = true;
  }
  prepared();
  return true;
}

bool Audio::silent(const int16_t* s, int frames) {
  for (int i = 0; i < 2 * frames; ++i)
    if (s[i] > kSilentLevel || s[i] < -kSilentLevel) return false;
  return true;
}

std::unique_ptr<Synth> Audio::load_synth() const {
  const std::string path = find_soundfont(cfg_.soundfont);
  if (path.empty()) {
    std::fprintf(stderr,
                 "velvetquarry: no General MIDI SoundFont found (install the Debian package "
                 "fluid-soundfont-gm, or give --soundfont FILE); the music stays silent\n");
    return nullptr;
  }
  std::string err;
  std::unique_ptr<Synth> s = Synth::create(path, err, synth_threads());
  if (!s) std::fprintf(stderr, "velvetquarry: %s; the music stays silent\n", err.c_str());
  return s;
}

void Audio::load_instruments() {
  synth_ = load_synth();
  instruments_ = synth_ != nullptr;
}

void Audio::midi_call(uint64_t t_ns, const pc::MidiCall& c) {
  if (c.function == pc::kMidiLoadPatches) {
    if (!tried_load_) {
      tried_load_ = true;
      load_instruments();
    }
    return;
  }
  if (c.function == pc::kMidiLoadTrack) {
    song_.add_track(c.data, size_t(c.bx) << 16 | c.dx);
    return;
  }
  if (c.function == pc::kMidiTracksDone) {
    tracks_done();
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
  message(t_ns, msg);
}

void Audio::notes_off(uint64_t t_ns, uint8_t controller) {
  for (uint8_t ch = 0; ch < 16; ++ch) {
    const uint8_t off[3] = {uint8_t(0xB0 | ch), controller, 0};
    message(t_ns, off);
  }
}

void Audio::mute(uint64_t t_ns) {
  if (instruments_ && !muted_) notes_off(t_ns, 120);  // all sound off: no release either
  muted_ = true;
}

}  // namespace host
