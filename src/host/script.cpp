/*
 * Puts scripted key presses on the machine's song clock and saves pictures once that clock reaches
 * their times. Each shot has a done flag, set by its one attempt at saving: during the run take()
 * picks shots by time, take_end() tries the rest with the last screen, and missed() names those
 * never tried.
 */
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
  // Rounds up to a whole unit, but forgives a tiny excess from the multiplication: 1500.0000000001
  // stays 1500, while 1500.2 becomes 1501.
  const auto units_of = [](double seconds) { return int64_t(std::ceil(seconds * 1000.0 - 1e-6)); };
  for (const KeyPress& k : keys) {
    for (uint8_t b : set1_bytes(k.scancode, true)) c.schedule_song_key(units_of(k.song_seconds), b);
    for (uint8_t b : set1_bytes(k.scancode, false))
      c.schedule_song_key(units_of(k.song_seconds + k.hold), b);
  }
}

bool Shots::due(const pc::Computer& c, size_t i) const {
  // Before the song clock runs, song_seconds() gives machine time, which must not set off a shot.
  return !done_[i] && c.song_units() && song_seconds(c) >= shots_[i].song_seconds;
}

bool Shots::due(const pc::Computer& c) const {
  for (size_t i = 0; i < shots_.size(); ++i)
    if (due(c, i)) return true;
  return false;
}

bool Shots::save(size_t i, const pc::Picture& p, std::string& err) {
  // Set before writing, so a shot that fails is neither tried again nor listed by missed().
  done_[i] = true;
  const Shot& s = shots_[i];
  if (!(s.indexed ? write_indexed_png(s.path, indexed(p)) : write_png(s.path, as_shown(p)))) {
    err = "cannot write " + s.path + " (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

bool Shots::take(const pc::Computer& c, const pc::Picture& p, std::string& err) {
  for (size_t i = 0; i < shots_.size(); ++i) {
    if (c.end_requested()) break;
    if (due(c, i) && !save(i, p, err)) return false;
  }
  return true;
}

bool Shots::take_end(const pc::Picture& screen, std::string& err) {
  for (size_t i = 0; i < shots_.size(); ++i)
    if (!done_[i] && !save(i, screen, err)) return false;
  return true;
}

std::vector<std::string> Shots::missed() const {
  std::vector<std::string> lines;
  for (size_t i = 0; i < shots_.size(); ++i) {
    if (done_[i]) continue;
    char t[32];
    std::snprintf(t, sizeof t, "%g", shots_[i].song_seconds);
    lines.push_back(std::string("the run ended before song time ") + t + "; " + shots_[i].path +
                    " not written");
  }
  return lines;
}

}  // namespace host
