// What a machine is powered on with.
#pragma once

#include <cstdint>
#include <string>

#include "pc/profile.h"
#include "pc/timesource.h"

namespace pc {

// The most far memory a machine can be given, in kilobytes.
inline constexpr uint32_t kMostMemoryKb = 1024;

struct MachineConfig {
  // Where time comes from; none: the virtual clock with `seed` as the time of day.
  TimeSource* time = nullptr;
  Profile profile = profile_by_name("vlb");
  uint32_t memory_kb = 600;
  uint32_t seed = 0;
  bool midi_driver = true;
  std::string data_dir = ".";
};

}  // namespace pc
