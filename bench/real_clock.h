// A machine for benchmarks: paced to its profile on the host's clock, reading the build's data.
#pragma once

#include <string>

#include "host/realtime.h"
#include "pc/machine.h"

namespace vqbench {

inline pc::MachineConfig real_clock() {
  pc::MachineConfig c;
  static host::RealTime real_time;
  c.time = &real_time;
  c.data_dir = std::string(VQ_BINARY_DIR) + "/data";
  return c;
}

}  // namespace vqbench
