// Runs the program on a powered-on machine, from the start-up of its program-wide objects
// to its exit status.
#pragma once

#include <string>
#include <vector>

namespace pc {
class Machine;
}

namespace vq {

// Every program-wide variable back to its value at program start (the machine attached).
void program_reset();

// `args` excludes the program name. Returns the program's exit status (0 or 1).
int run_program(pc::Machine& m, const std::vector<std::string>& args);

}  // namespace vq
