// Runs the reader and the player on a song held in memory, with recording routine slots in
// place of the driver: what the song sends, at which MIDI tick, or the reader's message.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "music/midifile.h"
#include "music/midihack.h"
#include "music/midiout.h"
#include "pc/machine.h"

namespace vqtest {

struct Sent {
  uint32_t tick;
  uint8_t status, d1, d2;
  bool operator==(const Sent&) const = default;
  bool operator<(const Sent& o) const {
    return std::tie(tick, status, d1, d2) < std::tie(o.tick, o.status, o.d1, o.d2);
  }
};

struct SongRun {
  bool read = false;  // the reader accepted the file
  int status = 0;     // exit status when it did not
  std::string text;   // what the reader printed
  int tracks = 0;
  int16_t division = 0;
  std::vector<Sent> sent;
  std::vector<std::pair<uint32_t, uint32_t>> tempos;  // (tick, microseconds a quarter)
  int passes = 0;
  bool stayed_inside = true;  // every track's read position within its bytes
};

namespace harness {
inline const std::vector<uint8_t>* g_bytes;
inline size_t g_pos;
inline SongRun* g_run;
inline uint32_t g_now;
inline int getc_mem() {
  return g_pos < g_bytes->size() ? (*g_bytes)[g_pos++] : -1;
}
inline void error(const char* text) {
  g_run->text += std::string("Error: ") + text + "\n\n";
}
inline void header(int16_t, int16_t, int16_t d) {
  vq::header.division = d;
}
inline void send(int s, int a, int b) {
  g_run->sent.push_back({g_now, uint8_t(s), uint8_t(a), uint8_t(b)});
}
}  // namespace harness

// `max_passes` bounds the dispatch loop; each pass is given the earliest pending time, as
// the tick interrupt does when it has fallen behind.
inline SongRun run_song(pc::Machine& m, const std::vector<uint8_t>& bytes,
                        int max_passes = 1 << 22) {
  using namespace harness;
  SongRun run;
  g_bytes = &bytes;
  g_pos = 0;
  g_run = &run;
  g_now = 0;
  pc::attach(&m);
  auto saved_text = m.on_text;
  m.on_text = [&](std::string_view s) { run.text += std::string(s); };
  vq::MIDILIB* ml = nullptr;
  vq::header = {};
  try {
    ml = vq::mfinit(error);
    ml->Mf_getc = getc_mem;
    ml->Mf_header = header;
    vq::mfread(ml);
    run.read = true;
  } catch (const pc::ProgramExit& e) {
    run.status = e.status;
  }
  m.on_text = saved_text;
  if (!run.read) {
    vq::mfclose(&ml);
    return run;
  }
  // The reader's progress line is not the song's business here.
  const std::string progress = "Reading MIDI file\n";
  if (run.text.rfind(progress, 0) == 0) run.text.erase(0, progress.size());
  run.division = vq::header.division;
  ml->Mp_note_on = [](int c, int a, int b) {
    send(0x90 + c, a, b);
    return 0;
  };
  ml->Mp_note_off = [](int c, int a, int b) { send(0x80 + c, a, b); };
  ml->Mp_pressure = [](int c, int a, int b) { send(0xA0 + c, a, b); };
  ml->Mp_parameter = [](int c, int a, int b) { send(0xB0 + c, a, b); };
  ml->Mp_pitch_bend = [](int c, int a, int b) { send(0xE0 + c, a, b); };
  ml->Mp_program = [](int c, int a) { send(0xC0 + c, a, 0); };
  ml->Mp_chanpressure = [](int c, int a, int) { send(0xD0 + c, a, 0); };
  ml->Mp_set_tempo = [](uint32_t us, int16_t) { g_run->tempos.push_back({g_now, us}); };
  for (vq::track* t = ml->Mp_tracks; t; t = t->next_track) ++run.tracks;
  vq::midi_start_tracks(ml);
  while (ml->Mp_next_event_time != 4294967295u && run.passes < max_passes) {
    g_now = ml->Mp_next_event_time;
    vq::midi_do_something(ml, g_now);
    ++run.passes;
    for (vq::track* t = ml->Mp_tracks; t; t = t->next_track)
      if (t->position > t->length || t->playp != t->data + t->position) run.stayed_inside = false;
  }
  vq::mfclose(&ml);
  return run;
}

}  // namespace vqtest

namespace vqtest {

// What arbitrary bytes may give: a song played to its end without reading outside a track,
// or one of the reader's messages with status 1. Empty when the outcome is one of those.
inline std::string bad_outcome(const SongRun& r, size_t size) {
  if (!r.read) {
    static const char* kTexts[] = {
        "Expecting MThd, corrupt midi file?", "Expecting MTrk, corrupt midi file?",
        "EOF reached, corrupt midi file", "Empty track, corrupt midi file",
        "Out of memory - read_track()"};
    if (r.status != 1) return "reader ended with status " + std::to_string(r.status);
    for (const char* t : kTexts)
      if (r.text == std::string("Reading MIDI file\nError: ") + t + "\n\n") return {};
    return "unexpected reader text: " + r.text;
  }
  if (!r.stayed_inside) return "the player read outside a track";
  // Every pass but the last of each time stamp consumes a byte.
  if (size_t(r.passes) > 2 * size + 2) return "the player did not come to an end";
  return {};
}

}  // namespace vqtest
