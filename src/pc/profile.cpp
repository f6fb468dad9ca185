#include "pc/profile.h"

#include <array>

namespace pc {

namespace {
// Chosen so that the program's calibration (30,860-byte fills per second) lands near 50,
// 100, 400 and 1300.
const std::array<Profile, 4> kProfiles{{
    {"isa8", 648, 1200},
    {"isa16", 324, 800},
    {"vlb", 81, 300},
    {"pci", 25, 150},
}};
}  // namespace

std::optional<Profile> find_profile(std::string_view name) {
  for (const Profile& p : kProfiles)
    if (p.name == name) return p;
  return std::nullopt;
}

Profile profile_by_name(std::string_view name) {
  auto p = find_profile(name);
  return p ? *p : kProfiles[2];
}

}  // namespace pc
