// The music's cost: offline synthesis of the whole song as seconds of song per second of CPU
// (the machine, the player and FluidSynth together), and one dispatch pass of the player.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "cpu_time.h"
#include "host/audio.h"
#include "host/sound.h"
#include "machine/driverstate.h"
#include "machine/tickint.h"
#include "machine/timeline.h"
#include "machine/timer.h"
#include "main/program.h"
#include "music/midihack.h"
#include "music/midiout.h"
#include "music/ultramid.h"
#include "pc/machine.h"
#include "pc/mididriver.h"

namespace {

double cpu_seconds() {
  return vqbench::cpu_seconds(RUSAGE_SELF);
}

// A machine whose program text goes nowhere.
struct QuietMachine : pc::Machine {
  QuietMachine() : pc::Machine(config()) {
    on_text = [](std::string_view) {};
  }
  static pc::MachineConfig config();
};

pc::MachineConfig QuietMachine::config() {
  pc::MachineConfig c;
  c.data_dir = std::string(VQ_BINARY_DIR) + "/data";
  return c;
}

// The song from its start to the end of the last frame's hold, the player on the tick
// interrupt, the scene clock started after a second as the calibration does.
void play_song(pc::Machine& m) {
  pc::attach(&m);
  vq::program_reset();
  vq::timer_construct();
  vq::guson = 1;
  vq::smidistart();
  const uint32_t s = uint32_t(vq::timer.readtimer());
  while (vq::timer.elapsed(s, uint32_t(vq::timer.readtimer())) < 1000) {
  }
  vq::musicstart = uint32_t(vq::timer.readtimer());
  vq::callmidi = 1;
  while (vq::timer.elapsed(vq::musicstart, uint32_t(vq::timer.readtimer())) <
         vq::timeline::kShowEnd) {
  }
  vq::smidireset();
  vq::callmidi = 0;
  vq::timer_destroy();
}

void BM_SynthesizeWholeSong(benchmark::State& state) {
  const std::string wav = std::string(VQ_BINARY_DIR) + "/bench_song.wav";
  double cpu = 0, song = 0;
  for (auto _ : state) {
    QuietMachine m;
    std::string err;
    auto audio = host::open_audio({"", wav, false, false}, err);
    if (!audio) {
      state.SkipWithError(err.c_str());
      return;
    }
    struct ToAudio : pc::MidiSink {
      host::Audio& a;
      explicit ToAudio(host::Audio& audio) : a(audio) {}
      void midi_call(uint64_t t, const pc::Regs& r) override {
        a.midi_call(t, pc::MidiCall{r.ax, r.bx, r.cx, r.dx, static_cast<const uint8_t*>(r.ptr)});
      }
    } to_audio(*audio);
    m.midi = &to_audio;
    const double c0 = cpu_seconds();
    play_song(m);
    audio->finish(m.now_ns(), false);
    cpu += cpu_seconds() - c0;
    song += double(m.now_ns()) / 1e9;
    pc::attach(nullptr);
  }
  std::remove(wav.c_str());
  state.counters["song_s_per_cpu_s"] = cpu > 0 ? song / cpu : 0;
}
BENCHMARK(BM_SynthesizeWholeSong)->Iterations(1)->Unit(benchmark::kSecond);

// The audio device's view: the whole song rendered in callbacks of 512 frames (11.6 ms),
// each split at its events; the slowest callback's CPU time against the time it has. A callback's
// time includes its events' (a program change loads the samples its instrument needs, unless they
// were loaded before the song, as the device's synthesizer has them).
struct CallbackTimer : pc::MidiSink {
  std::unique_ptr<host::Synth> synth;
  bool preloaded = true;
  host::SongPresets song, nothing;
  host::MidiReader reader;
  uint64_t frames = 0, callbacks = 0;
  double total = 0, slowest = 0, events = 0;  // events: of the callback under way
  int16_t buf[2 * 512];
  // The thread's CPU time: a shared machine's preemption is not the callback's cost.
  static double since(double t0) { return vqbench::thread_cpu_now() - t0; }
  void render_to(uint64_t frame) {
    while (frames + 512 <= frame) {
      const double t0 = vqbench::thread_cpu_now();
      synth->render(buf, 512);
      const double d = since(t0) + events;
      events = 0;
      total += d;
      slowest = std::max(slowest, d);
      ++callbacks;
      frames += 512;
    }
  }
  void midi_call(uint64_t t, const pc::Regs& r) override {
    if (r.ax == pc::kMidiLoadTrack)
      song.add_track(static_cast<const uint8_t*>(r.ptr), size_t(r.bx) << 16 | r.dx);
    if (r.ax == pc::kMidiTracksDone) synth->preload(preloaded ? &song : &nothing);
    if (r.ax != pc::kMidiByte || !reader.feed(uint8_t(r.cx))) return;
    render_to(t * host::kSampleRate / 1000000000ull);
    const double t0 = vqbench::thread_cpu_now();
    synth->message(reader.msg[0], reader.msg[1], reader.msg[2]);
    events += since(t0);
  }
};

void BM_DeviceCallbackLoad(benchmark::State& state) {
  for (auto _ : state) {
    QuietMachine m;
    CallbackTimer ct;
    ct.preloaded = state.range(0) == 0;
    std::string err;
    ct.synth =
        host::Synth::create(host::find_soundfont(""), err, host::Synth::Threads::kCallerOnly);
    if (!ct.synth) {
      state.SkipWithError(err.c_str());
      return;
    }
    m.midi = &ct;
    play_song(m);
    ct.render_to(m.now_ns() * host::kSampleRate / 1000000000ull);
    const double period = 512.0 / host::kSampleRate;
    state.counters["mean_share"] = ct.total / double(ct.callbacks) / period;
    state.counters["worst_share"] = ct.slowest / period;
    pc::attach(nullptr);
  }
}
// Arg 0: the song's presets loaded before it plays; arg 1: each loaded at its program change.
BENCHMARK(BM_DeviceCallbackLoad)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// What the song's tracks select, as the driver is handed them.
host::SongPresets song_presets() {
  struct Tracks : pc::MidiSink {
    host::SongPresets song;
    void midi_call(uint64_t, const pc::Regs& r) override {
      if (r.ax == pc::kMidiLoadTrack)
        song.add_track(static_cast<const uint8_t*>(r.ptr), size_t(r.bx) << 16 | r.dx);
    }
  } tracks;
  QuietMachine m;
  m.midi = &tracks;
  pc::attach(&m);
  vq::program_reset();
  vq::timer_construct();
  vq::guson = 1;
  vq::smidistart();
  vq::smidireset();
  vq::timer_destroy();
  pc::attach(nullptr);
  return tracks.song;
}

// The synthesizer's start: the default SoundFont into the four groups, as the WAV and a
// recording load it (arg 0: the samples as programs select them) and as the audio device
// does (arg 1: one synthesizer, the samples of the song's presets loaded before it plays);
// wall and CPU time (the process's: FluidSynth's own threads count) and the memory it takes
// (once: what it frees stays with the process).
void BM_SynthStart(benchmark::State& state) {
  const auto threads =
      state.range(0) ? host::Synth::Threads::kCallerOnly : host::Synth::Threads::kHelpers;
  const std::string font = host::find_soundfont("");
  const host::SongPresets song = song_presets();
  double cpu = 0, wall = 0, mb = 0;
  for (auto _ : state) {
    const auto rss_kb = [] {
      long kb = 0;
      if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        long pages = 0, resident = 0;
        if (std::fscanf(f, "%ld %ld", &pages, &resident) == 2) kb = resident * 4;
        std::fclose(f);
      }
      return kb;
    };
    const long kb0 = rss_kb();
    const double c0 = cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::string err;
    auto synth = host::Synth::create(font, err, threads);
    if (!synth) {
      state.SkipWithError(err.c_str());
      return;
    }
    if (state.range(0)) synth->preload(&song);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu += cpu_seconds() - c0;
    mb += double(rss_kb() - kb0) / 1024;
  }
  const double n = double(state.iterations());
  state.counters["wall_ms"] = wall / n * 1e3;
  state.counters["cpu_ms"] = cpu / n * 1e3;
  state.counters["memory_mb"] = mb / n;
}
BENCHMARK(BM_SynthStart)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// One pass over the song's tracks, bytes going through the resident driver to no sink.
void BM_DispatchPass(benchmark::State& state) {
  QuietMachine m;
  pc::attach(&m);
  vq::program_reset();
  std::FILE* f = m.dos().open_data("VELQUARY.200");
  if (!f) {
    state.SkipWithError("no song; run mkdata");
    return;
  }
  static std::FILE* g_f;
  g_f = f;
  vq::ml = vq::mfinit([](const char*) {});
  vq::init_funcs(vq::ml);
  vq::ml->Mf_getc = [] { return std::fgetc(g_f); };
  vq::ml->Mf_header = [](int16_t, int16_t, int16_t d) { vq::header.division = d; };
  vq::mfread(vq::ml);
  std::fclose(f);
  vq::ml->Mp_set_tempo = [](uint32_t, int16_t) {};
  vq::um_hook = pc::kMidiDriverEntry;
  vq::midi_start_tracks(vq::ml);
  int64_t passes = 0;
  for (auto _ : state) {
    if (vq::ml->Mp_next_event_time == 4294967295u) vq::midi_start_tracks(vq::ml);
    vq::midi_do_something(vq::ml, vq::ml->Mp_next_event_time);
    ++passes;
  }
  state.SetItemsProcessed(passes);
  vq::mfclose(&vq::ml);
  pc::attach(nullptr);
}
BENCHMARK(BM_DispatchPass);

}  // namespace
