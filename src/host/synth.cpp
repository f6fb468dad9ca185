#include "host/synth.h"

#include <dlfcn.h>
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

// FluidSynth loads samples with an OpenMP team, one thread a core by default, whose threads
// then spin waiting for more. Only decoding compressed samples is work to share. The team is this
// thread's own setting; it is there only where FluidSynth was built with OpenMP.
void load_team(int threads) {
  using SetThreads = void (*)(int);
  if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
    set(threads);
}

// The mix. FluidSynth's chorus sends its voices to the two sides in opposite phase, and
// FluidR3's instruments send much of their sound to it (the song's CC93 adds little to that):
// at FluidSynth's own level the chorus swamps the dry sound and cancels in a mono fold-down.
// At a tenth of that and a shallower sweep it thickens the pads well under the dry sound, and
// the reverb is a larger, darker and narrower room. The gain keeps the song's loudness.
// `build/wavstat` prints the figures.
constexpr int kVoices = 128;  // a group's

struct MixSetting {
  const char* name;
  double value;
};
constexpr MixSetting kMix[] = {
    {"synth.gain", 0.72},        {"synth.chorus.level", 0.2},     {"synth.chorus.depth", 5},
    {"synth.reverb.level", 1.0}, {"synth.reverb.room-size", 0.6}, {"synth.reverb.damp", 0.4},
    {"synth.reverb.width", 0.4},
};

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

bool looks_like_soundfont(const std::string& path, std::string& err, bool* compressed) {
  unsigned char head[36] = {};
  std::FILE* f = is_file(path) ? std::fopen(path.c_str(), "rb") : nullptr;
  const size_t got = f ? std::fread(head, 1, sizeof head, f) : 0;
  if (f) std::fclose(f);
  if (!f) {
    err = "cannot read the SoundFont " + path;
    return false;
  }
  if (got < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "sfbk", 4) != 0) {
    err = "cannot load the SoundFont " + path + " (not a SoundFont file)";
    return false;
  }
  // The version comes first in the INFO list: 3 for Ogg Vorbis samples (an .sf3).
  if (compressed)
    *compressed = got == sizeof head && std::memcmp(head + 12, "LIST", 4) == 0 &&
                  std::memcmp(head + 20, "INFOifil", 8) == 0 && head[32] >= 3;
  return true;
}

bool Synth::Group::load(const std::string& soundfont, bool as_selected, bool defaults,
                        int polyphony) {
  settings = new_fluid_settings();
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", as_selected ? 1 : 0);
  fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
  // Each group renders on one thread at a time: no worker threads, no locking.
  fluid_settings_setint(settings, "synth.cpu-cores", 1);
  fluid_settings_setint(settings, "synth.threadsafe-api", 0);
  fluid_settings_setint(settings, "synth.polyphony", polyphony);
  for (const MixSetting& m : kMix) fluid_settings_setnum(settings, m.name, m.value);
  synth = new_fluid_synth(settings);
  if (!synth) return false;
  font = fluid_synth_sfload(synth, soundfont.c_str(), defaults ? 1 : 0);
  return font != FLUID_FAILED;
}

void Synth::Group::render(int frames) {
  if (int(left.size()) < frames) {
    left.resize(size_t(frames));
    right.resize(size_t(frames));
  }
  fluid_synth_write_float(synth, frames, left.data(), 0, 1, right.data(), 0, 1);
}

std::unique_ptr<Synth> Synth::create(const std::string& soundfont, std::string& err,
                                     Threads threads) {
  // FluidSynth's own chatter (missing presets and the like) is not the user's business.
  // Its errors too: the host says in one line what failed.
  for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
    fluid_set_log_function(level, quiet_log, nullptr);
  bool compressed = false;
  if (!looks_like_soundfont(soundfont, err, &compressed)) return nullptr;
  load_team(compressed ? kGroups : 1);
  // The samples load as the song's programs select them (its dozen instruments, not FluidR3's
  // 141 MB; FluidSynth's cache keeps one copy for all groups), compressed ones all at once,
  // where decoding them shares the work. The device's thread must not read the file nor
  // decode: its synthesizer loads them in preload(), before it renders.
  const bool alone = threads == Threads::kCallerOnly;
  const bool as_selected = alone || !compressed;
  std::unique_ptr<Synth> s(new Synth);
  const int groups = alone ? 1 : kGroups;
  s->groups_.resize(size_t(groups));
  s->next_ = s->groups_.size();
  // One after the other: the groups share FluidSynth's cache of the file's samples, which
  // loads side by side corrupt.
  for (Group& g : s->groups_)
    if (!g.load(soundfont, as_selected, !alone, kVoices * kGroups / groups)) {
      err = "cannot load the SoundFont " + soundfont;
      return nullptr;
    }
  if (threads == Threads::kHelpers)
    for (int h = 1; h < kGroups; ++h) s->helpers_.emplace_back([p = s.get()] { p->serve(); });
  return s;
}

void Synth::preload(const SongPresets* song) {
  Group& g = groups_[0];
  if (!song) {
    // FluidSynth keeps a preset's samples loaded while it is pinned.
    if (fluid_sfont_t* f = fluid_synth_get_sfont_by_id(g.synth, g.font)) {
      fluid_sfont_iteration_start(f);
      while (fluid_preset_t* p = fluid_sfont_iteration_next(f))
        fluid_synth_pin_preset(g.synth, g.font, fluid_preset_get_banknum(p),
                               fluid_preset_get_num(p));
    }
    fluid_synth_program_reset(g.synth);
    return;
  }
  // A preset the font lacks is not pinned; FluidSynth then selects another at the change.
  for (const SongPresets::Preset& p : song->presets())
    fluid_synth_pin_preset(g.synth, g.font, p.bank, p.program);
  for (int chan : song->default_channels())
    fluid_synth_program_select(g.synth, chan, g.font,
                               chan == SongPresets::kDrumChannel ? SongPresets::kDrumBank : 0, 0);
}

Synth::~Synth() {
  {
    std::lock_guard lk(mu_);
    quit_ = true;
  }
  asked_.notify_all();
  for (std::thread& t : helpers_) t.join();
  for (Group& g : groups_) {
    if (g.synth) delete_fluid_synth(g.synth);
    if (g.settings) delete_fluid_settings(g.settings);
  }
}

void Synth::serve() {
  std::unique_lock lk(mu_);
  for (;;) {
    asked_.wait(lk, [&] { return quit_ || next_ < groups_.size(); });
    if (quit_) return;
    claim_and_render(lk);
  }
}

void Synth::claim_and_render(std::unique_lock<std::mutex>& lk) {
  while (next_ < groups_.size()) {
    Group& g = groups_[next_++];
    const int frames = frames_;
    lk.unlock();
    g.render(frames);
    lk.lock();
    if (--left_ == 0) done_.notify_one();
  }
}

int Synth::group_of(int chan, int key) {
  // The drum kit whole in group 0 (its hi-hats cut each other off, which works within one
  // synthesizer only); every other key by a hash of channel and key, so a chord's notes part,
  // with group 0 taking the smaller share that the drums leave it room for.
  if (chan == 9) return 0;
  const uint32_t h = (uint32_t(key) * 0x9E3779B1u + uint32_t(chan) * 0x85EBCA6Bu) >> 24;
  return h < 32 ? 0 : 1 + int(h % (kGroups - 1));
}

void Synth::message(uint8_t status, uint8_t d1, uint8_t d2) {
  // Between render calls every helper is waiting, so the caller may reach any group. A note
  // and what follows it go to its key's group; what sets up the channel goes to every group.
  const int chan = status & 0x0F;
  _fluid_synth_t* note = groups_[groups_.size() == 1 ? 0 : size_t(group_of(chan, d1))].synth;
  switch (status & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(note, chan, d1);
      return;
    case 0x90:
      if (d2)
        fluid_synth_noteon(note, chan, d1, d2);
      else
        fluid_synth_noteoff(note, chan, d1);
      return;
    case 0xA0:
      fluid_synth_key_pressure(note, chan, d1, d2);
      return;
    default:
      break;
  }
  for (Group& g : groups_) {
    switch (status & 0xF0) {
      case 0xB0:
        fluid_synth_cc(g.synth, chan, d1, d2);
        break;
      case 0xC0:
        fluid_synth_program_change(g.synth, chan, d1);
        break;
      case 0xD0:
        fluid_synth_channel_pressure(g.synth, chan, d1);
        break;
      case 0xE0:
        fluid_synth_pitch_bend(g.synth, chan, d1 | (d2 << 7));
        break;
      default:
        return;
    }
  }
}

void Synth::render(int16_t* out, int frames) {
  if (helpers_.empty()) {
    for (Group& g : groups_) g.render(frames);
  } else {
    // Whoever comes first renders the next group: the caller alone when the helpers get no
    // core, so a busy host costs no more than one synthesizer would.
    std::unique_lock lk(mu_);
    frames_ = frames;
    next_ = 0;
    left_ = int(groups_.size());
    asked_.notify_all();
    claim_and_render(lk);
    done_.wait(lk, [&] { return left_ == 0; });
  }
  for (int i = 0; i < frames; ++i) {
    float l = 0, r = 0;
    for (const Group& g : groups_) {
      l += g.left[size_t(i)];
      r += g.right[size_t(i)];
    }
    l = dc_left_(l);
    r = dc_right_(r);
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
