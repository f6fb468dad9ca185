/*
 * Turns text into a scene index or a song time, and a place back into a label or seconds. Names
 * are tried first: only text that matches no scene is read as a number.
 */
#include "host/scenes.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace host {

int scene_index(std::string_view name) {
  for (int i = 0; i < kSceneCount; ++i)
    if (name == kScenes[i].name) return i;
  return -1;
}

std::string ShowPlace::label() const {
  if (scene >= 0) return kScenes[scene].name;
  char s[32];
  std::snprintf(s, sizeof s, "%g", seconds);
  return s;
}

double ShowPlace::default_seconds(bool end) const {
  if (scene < 0) return seconds;
  return (end ? kScenes[scene].end : kScenes[scene].begin) / 1000.0;
}

bool parse_seconds(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on failure but does not clear it on success, so an old error would linger;
  // the checks below turn away "95.5s", "nan" and "-1".
  errno = 0;
  out = std::strtod(s.c_str(), &end);
  return errno == 0 && end && *end == 0 && std::isfinite(out) && out >= 0 && out < 1e6;
}

std::optional<ShowPlace> parse_place(const std::string& s) {
  ShowPlace p;
  p.scene = scene_index(s);
  if (p.scene < 0 && !parse_seconds(s, p.seconds)) return std::nullopt;
  return p;
}

}  // namespace host
