// The demo driver: command line, pass loop, speed calibration, farewell and exit.
#pragma once

#include <cstdint>

namespace vq {

extern int16_t relspeed;
extern uint8_t loop;
extern uint8_t guson;
extern uint32_t musicstart;

int usepara(int argc, char** argv, uint8_t* guson);
void mode13();
void findrelspeed();
[[noreturn]] void showspeed();
void bye();
[[noreturn]] void quit(int val);
[[noreturn]] void newhandler();
[[noreturn]] void program_main(int argc, char** argv);

// Start-up: the driver's globals back to their values at program start.
void driver_reset();

}  // namespace vq
