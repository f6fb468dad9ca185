// The process entry: host options, then one session of the program.
#include <cstdio>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/outputs.h"
#include "host/session.h"
#include "host/stdout.h"
#include "host/synth.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  host::Options o;
  if (auto err = host::parse_options(args, o)) {
    std::fprintf(stderr, "velvetquarry: %s\n", err->c_str());
    return 2;
  }
  if (host::answered_help(o)) return host::stdout_checked(0);
  // Nothing is written before every output is known to have a file of its own.
  const auto inputs = host::run_inputs(host::data_folder(o), host::find_soundfont(o.soundfont));
  if (auto err = host::colliding_files(o, inputs)) {
    std::fprintf(stderr, "velvetquarry: %s\n", err->c_str());
    return 2;
  }
  return host::stdout_checked(host::run_session(o));
}
