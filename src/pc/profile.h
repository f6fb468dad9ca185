// Machine profiles: the modelled cost of a video-memory byte and of a port access, named
// after the bus. Machine time advances by these on both clocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

struct Profile {
  std::string name;
  uint64_t mem_ns;
  uint64_t port_ns;
};

// Known names: isa8, isa16, vlb, pci. Returns nullopt for any other.
std::optional<Profile> find_profile(std::string_view name);
// The named profile, or vlb for an unknown name.
Profile profile_by_name(std::string_view name);

}  // namespace pc
