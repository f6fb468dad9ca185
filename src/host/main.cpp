// The process entry: host options, then one session of the program.
#include <cstdio>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/outputs.h"
#include "host/session.h"

int main(int argc, char** argv) {
  // The program's own name, argv[0], is left out.
  std::vector<std::string> args(argv + 1, argv + argc);
  host::Options o;
  if (auto err = host::parse_options(args, o)) {
    std::fprintf(stderr, "velvetquarry: %s\n", err->c_str());
    return 2;
  }
  // Help comes after parsing, so a malformed option still fails with 2, but before the collision
  // check, so clashing output names do not prevent it.
  if (host::answered_help(o)) return 0;
  if (auto err = host::colliding_outputs(o)) {
    std::fprintf(stderr, "velvetquarry: %s\n", err->c_str());
    return 2;
  }
  return host::run_session(o);
}
