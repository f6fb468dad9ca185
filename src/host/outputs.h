// The files a run is asked to write, checked before anything is written.
#pragma once

#include <optional>
#include <string>

#include "host/options.h"

namespace host {

// The error when two of --wav, --trace, --record and --shot name the same file (however it
// is spelled); nullopt when each has its own.
std::optional<std::string> colliding_outputs(const Options& o);

}  // namespace host
