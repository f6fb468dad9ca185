// The demo driver's state that the scenes and services read, kept below them all: the driver
// writes it and hands in its out-of-memory routine, and nothing here calls upward.
#pragma once

#include <cstdint>

namespace vq {

extern int16_t relspeed;     // the speed figure: 100 is 1.00
extern uint8_t guson;        // the song plays
extern uint32_t musicstart;  // the tick count at which the pass's scene sequence began

// The out-of-memory handler: text mode, the memory message, exit status 1. Far blocks, the
// zoom and the terrain model call it; it runs what the driver handed in with set_newhandler.
[[noreturn]] void newhandler();
void set_newhandler(void (*handler)());

}  // namespace vq
