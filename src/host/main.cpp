// The process entry: host options, then one session of the program.
#include <cstdio>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/outputs.h"
#include "host/session.h"

#ifndef VQ_VERSION
#define VQ_VERSION "0.1.0"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  host::Options o;
  if (auto err = host::parse_options(args, o)) {
    std::fprintf(stderr, "velvetquarry: %s\n", err->c_str());
    return 2;
  }
  if (o.help) {
    std::fputs(host::usage().c_str(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("velvetquarry %s\n", VQ_VERSION);
    return 0;
  }
  if (auto err = host::colliding_outputs(o)) {
    std::fprintf(stderr, "velvetquarry: %s\n", err->c_str());
    return 2;
  }
  return host::run_session(o);
}
