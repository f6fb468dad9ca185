// The tick interrupt and the MIDI tick clock.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace vq {

extern pc::FarAddr ORIG_CLOCK;
extern uint32_t CLOCK_INTERVAL;
extern uint32_t US_TIMER;
extern uint32_t TIMER;
extern uint32_t TEMPO;
extern uint8_t callmidi;
// What every tick interrupt calls while callmidi is set: the song player's smidigo, which the
// player hands in at start-up (this module lies below the music).
extern void (*SMIDIGO)();

void um_init_timers();
void um_cleanup_timers();
void um_set_tempo(uint32_t tempo, int16_t division);
void um_reset_tick_counter();
int um_wait_for(uint32_t t);

// The interrupt 08h routine.
void CLOCK(pc::Regs&);

// Start-up: the routine's far address on the freshly powered-on machine.
void tickint_attach();

}  // namespace vq
