#include "host/script.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/keymap.h"
#include "host/png.h"

namespace host {

double song_seconds(const pc::Computer& c) {
  const std::optional<int64_t> song = c.song_units();
  return song ? double(*song) / 1000.0 : double(c.now_ns()) / 1e9;
}

void schedule_keys(pc::Computer& c, const std::vector<KeyPress>& keys) {
  const auto units_of = [](double seconds) { return int64_t(std::ceil(seconds * 1000.0 - 1e-6)); };
  for (const KeyPress& k : keys) {
    for (uint8_t b : set1_bytes(k.scancode, true)) c.schedule_song_key(units_of(k.song_seconds), b);
    for (uint8_t b : set1_bytes(k.scancode, false))
      c.schedule_song_key(units_of(k.song_seconds + k.hold), b);
  }
}

bool Shots::due(const pc::Computer& c, size_t i) const {
  return !done_[i] && c.song_units() && song_seconds(c) >= shots_[i].song_seconds;
}

bool Shots::due(const pc::Computer& c) const {
  for (size_t i = 0; i < shots_.size(); ++i)
    if (due(c, i)) return true;
  return false;
}

bool Shots::save(size_t i, const pc::Picture& p) {
  done_[i] = true;
  const Shot& s = shots_[i];
  if (!(s.indexed ? write_indexed_png(s.path, indexed(p)) : write_png(s.path, as_shown(p)))) {
    std::fprintf(stderr, "velvetquarry: cannot write %s (%s)\n", s.path.c_str(),
                 std::strerror(errno));
    return false;
  }
  return true;
}

bool Shots::take(const pc::Computer& c, const pc::Picture& p) {
  for (size_t i = 0; i < shots_.size(); ++i) {
    if (c.end_requested()) break;
    if (due(c, i) && !save(i, p)) return false;
  }
  return true;
}

bool Shots::take_end(const pc::Picture& screen) {
  for (size_t i = 0; i < shots_.size(); ++i)
    if (!done_[i] && !save(i, screen)) return false;
  return true;
}

void Shots::say_missed() const {
  for (size_t i = 0; i < shots_.size(); ++i)
    if (!done_[i])
      std::fprintf(stderr, "velvetquarry: the run ended before song time %g; %s not written\n",
                   shots_[i].song_seconds, shots_[i].path.c_str());
}

}  // namespace host
