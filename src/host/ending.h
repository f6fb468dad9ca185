// How a run ends from outside: Ctrl+C, SIGTERM, SIGHUP and a SIGPIPE sent to it. The first
// signal asks the machine to end (its exit path runs, files are finished); if the run has not
// ended a second later, or on a second signal, the process ends at once. Either way the exit
// status is 128 + the signal's number.
#pragma once

#include <string>

#include "pc/computer.h"

namespace host {

class Ending {
 public:
  // Installs the handlers and the watchdog; one at a time.
  Ending();
  ~Ending();
  Ending(const Ending&) = delete;
  Ending& operator=(const Ending&) = delete;

  // The machine a signal stops (nullptr: none yet, or no longer).
  void watch(pc::Computer* c);
  // The run has ended: from here on only a second signal ends the process at once.
  void run_ended();
  // The signal that ended the run, or 0.
  static int signal_number();

  // A private file and its folder that an end at once (a second signal, the grace run out)
  // removes; until left_nothing(). One at a time.
  static void leave_nothing(const std::string& file, const std::string& folder);
  static void left_nothing();

  static constexpr int kGraceMs = 1000;
};

}  // namespace host
