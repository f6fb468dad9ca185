// Song start and stop, and the music subsystem's message lines.
#pragma once

#include <cstdint>

#include "music/midifile.h"

namespace vq {

struct header_type {
  int16_t format = 0;
  int16_t ntrks = 0;
  int16_t division = 0;
};

extern MIDILIB* ml;
extern header_type header;
extern int16_t not_done_playing;

// printf-style, one line on standard output each; neither ends the program.
void midi_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void midi_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

void init_funcs(MIDILIB* ml);

// Start-up: no song loaded, and the player on the tick interrupt.
void midihack_reset();

}  // namespace vq
