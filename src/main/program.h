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

// What the program makes of its switches (`args` without the program name), read as it reads
// them: the speed display (which ends the run before the song), the repeat, the song.
struct Switches {
  bool speed = false, loop = false, song = false;
};
Switches read_switches(const std::vector<std::string>& args);

// `args` excludes the program name. Returns the program's exit status (0 or 1).
int run_program(pc::Machine& m, const std::vector<std::string>& args);

}  // namespace vq
