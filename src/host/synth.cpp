#include "host/synth.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace host {

namespace {
bool is_file(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void quiet_log(int, const char*, void*) {}

int data_bytes(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    default:
      return 2;
  }
}
}  // namespace

std::string find_soundfont(const std::string& option) {
  if (!option.empty()) return option;
  for (const char* p :
       {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/default-GM.sf3", "/usr/share/sounds/sf3/default-GM.sf2",
        "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/TimGM6mb.sf2"})
    if (is_file(p)) return p;
  return {};
}

bool looks_like_soundfont(const std::string& path, std::string& err) {
  char head[12] = {};
  std::FILE* f = is_file(path) ? std::fopen(path.c_str(), "rb") : nullptr;
  const bool read = f && std::fread(head, 1, sizeof head, f) == sizeof head;
  if (f) std::fclose(f);
  if (!f) {
    err = "cannot read the SoundFont " + path;
    return false;
  }
  if (!read || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "sfbk", 4) != 0) {
    err = "cannot load the SoundFont " + path + " (not a SoundFont file)";
    return false;
  }
  return true;
}

std::unique_ptr<Synth> Synth::create(const std::string& soundfont, std::string& err) {
  // FluidSynth's own chatter (missing presets and the like) is not the user's business.
  // Its errors too: the host says in one line what failed.
  for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
    fluid_set_log_function(level, quiet_log, nullptr);
  if (!looks_like_soundfont(soundfont, err)) return nullptr;
  std::unique_ptr<Synth> s(new Synth);
  s->settings_ = new_fluid_settings();
  fluid_settings_setnum(s->settings_, "synth.sample-rate", kSampleRate);
  // Rendering happens on the caller's thread only: no worker threads, no locking.
  fluid_settings_setint(s->settings_, "synth.cpu-cores", 1);
  fluid_settings_setint(s->settings_, "synth.threadsafe-api", 0);
  fluid_settings_setnum(s->settings_, "synth.gain", 0.26);
  fluid_settings_setint(s->settings_, "synth.polyphony", 128);
  s->synth_ = new_fluid_synth(s->settings_);
  if (!s->synth_ || fluid_synth_sfload(s->synth_, soundfont.c_str(), 1) == FLUID_FAILED) {
    err = "cannot load the SoundFont " + soundfont;
    return nullptr;
  }
  return s;
}

Synth::~Synth() {
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(settings_);
}

void Synth::message(uint8_t status, uint8_t d1, uint8_t d2) {
  const int chan = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(synth_, chan, d1);
      break;
    case 0x90:
      if (d2)
        fluid_synth_noteon(synth_, chan, d1, d2);
      else
        fluid_synth_noteoff(synth_, chan, d1);
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth_, chan, d1, d2);
      break;
    case 0xB0:
      fluid_synth_cc(synth_, chan, d1, d2);
      break;
    case 0xC0:
      fluid_synth_program_change(synth_, chan, d1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth_, chan, d1);
      break;
    case 0xE0:
      fluid_synth_pitch_bend(synth_, chan, d1 | (d2 << 7));
      break;
    default:
      break;
  }
}

void Synth::render(int16_t* out, int frames) {
  if (int(left_.size()) < frames) {
    left_.resize(size_t(frames));
    right_.resize(size_t(frames));
  }
  fluid_synth_write_float(synth_, frames, left_.data(), 0, 1, right_.data(), 0, 1);
  for (int i = 0; i < frames; ++i) {
    const float l = dc_left_(left_[size_t(i)]), r = dc_right_(right_[size_t(i)]);
    out[2 * i] = int16_t(std::lround(std::clamp(l, -1.0f, 1.0f) * 32767.0f));
    out[2 * i + 1] = int16_t(std::lround(std::clamp(r, -1.0f, 1.0f) * 32767.0f));
  }
}

bool MidiReader::feed(uint8_t b) {
  if (b >= 0xF0) {
    // Real-time bytes leave the running status alone; other system messages end it.
    if (b < 0xF8) status_ = 0, have_ = 0;
    return false;
  }
  if (b & 0x80) {
    status_ = b;
    have_ = 0;
    return false;
  }
  if (!status_) return false;
  msg[0] = status_;
  msg[1 + have_++] = b;
  if (have_ < data_bytes(status_)) return false;
  if (have_ == 1) msg[2] = 0;
  have_ = 0;
  return true;
}

}  // namespace host
