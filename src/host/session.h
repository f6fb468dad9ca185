// One run of the program: the machine powered on with the options, the window or headless
// host around it, shots, time limits and the trace.
#pragma once

#include "host/options.h"

namespace host {

// Returns the process exit status: the program's (0, 1) or 2 for a host error.
int run_session(const Options& o);

}  // namespace host
