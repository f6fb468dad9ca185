#include "main/program.h"

#include "machine/driverstate.h"
#include "machine/keyscan.h"
#include "machine/restart.h"
#include "machine/tickint.h"
#include "machine/timer.h"
#include "main/datafiles.h"
#include "main/driver.h"
#include "music/midihack.h"
#include "pc/pc.h"

namespace vq {

void program_reset() {
  restart::reset_all();
  // Not state but wiring, the same every run: the routines the layers below are handed from
  // above, and the tick routine's address on this machine.
  driver_attach();
  midihack_attach();
  tickint_attach();
}

namespace {
// Ending from outside: the exit path the program would take, without its exit.
void stop_tick_source() {
  if (guson)
    smidireset();
  else
    um_cleanup_timers();
}
}  // namespace

int run_program(pc::Machine& m, const std::vector<std::string>& args) {
  pc::attach(&m);
  int status = 0;
  std::vector<std::string> store;
  store.push_back("VELQUARY.EXE");
  store.insert(store.end(), args.begin(), args.end());
  // Whether the song will be played, as the command line's own reading decides it (on a copy:
  // it rewrites what it reads, and sets the loop flag, which the reset below clears).
  std::vector<std::string> copy = store;
  std::vector<char*> copy_argv;
  for (std::string& s : copy) copy_argv.push_back(s.data());
  uint8_t song = 0;
  usepara(int(copy.size()), copy_argv.data(), &song);
  const std::string problem = check_data(song != 0);
  if (!problem.empty()) {
    pc::print_error(problem);
    status = 1;
  } else {
    std::vector<char*> argv;
    for (std::string& s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    program_reset();
    bool started = false;
    try {
      // The program-wide objects allocate too: running out there is the same message.
      pc::set_new_handler(newhandler);
      timer_construct();
      keyscan_construct();
      started = true;
      program_main(int(store.size()), argv.data());
    } catch (const pc::ProgramExit& e) {
      status = e.status;
    } catch (const pc::RunEnded&) {
      if (started) stop_tick_source();
      status = 0;
    }
    pc::exit_path_started();
    keyscan_destroy();
    timer_destroy();
  }
  pc::trace_exit(status);
  return status;
}

}  // namespace vq
