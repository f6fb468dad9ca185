// The show's scenes by the names their trace events carry, in their order, and places in the
// show: where a scene begins or ends, or a song time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// Where each scene begins and ends on the song clock of the default machine (vlb), as its
// trace has them. A run starts and stops at the events themselves, on every machine; these
// figures serve what needs them ahead (a progress bar, a seek bar's marks).
struct SceneSpan {
  const char* name;
  int32_t begin, end;  // song clock units
};
inline constexpr SceneSpan kScenes[] = {
    {"morph", 0, 21001},      {"eye", 21026, 47769},       {"flamscrl", 47769, 63405},
    {"zoom", 63405, 120977},  {"voxel", 120977, 201104},   {"ifs", 201104, 245506},
    {"dune", 245506, 289999}, {"surface", 290015, 326227},
};
inline constexpr int kSceneCount = int(std::size(kScenes));

// The index of the scene named `name` (exactly so), or -1.
int scene_index(std::string_view name);

struct ShowPlace {
  int scene = -1;  // an index into kScenes, or -1 for `seconds`
  double seconds = 0;
  // The scene's name, or the seconds ("95.5").
  std::string label() const;
  // Song seconds on the default machine: the time, or where the scene begins (ends).
  double default_seconds(bool end = false) const;
};
// A scene's name, or seconds of song time (0 to 1e6, decimals allowed).
std::optional<ShowPlace> parse_place(const std::string& s);
bool parse_seconds(const std::string& s, double& out);

}  // namespace host
