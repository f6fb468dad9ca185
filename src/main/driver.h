// The demo driver: command line, pass loop, speed calibration, farewell and exit.
#pragma once

#include <cstdint>

#include "machine/driverstate.h"

namespace vq {

extern uint8_t loop;

int usepara(int argc, char** argv, uint8_t* guson);
void findrelspeed();
[[noreturn]] void showspeed();
void bye();
[[noreturn]] void quit(int val);
[[noreturn]] void program_main(int argc, char** argv);

// Start-up: the driver's out-of-memory routine handed to newhandler.
void driver_attach();

}  // namespace vq
