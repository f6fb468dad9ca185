// Song playback: decodes the stored track bytes at play time and sends what is due.
#pragma once

#include <cstdint>

#include "music/midifile.h"

namespace vq {

struct header_type {
  int16_t format = 0;
  int16_t ntrks = 0;
  int16_t division = 0;
};

// The song being played: its record (null while none is loaded), the file's header, and
// whether any track has events left.
extern MIDILIB* ml;
extern header_type header;
extern int16_t not_done_playing;

void smidigo();  // send the events that are due (from the tick interrupt)

// Data bytes of a channel message by the status's high nibble; 0 for other statuses.
extern const int16_t chantype[16];

// Every track to its first event; the earliest one becomes the next event time.
void midi_start_tracks(MIDILIB* ml);
void midi_do_something(MIDILIB* ml, uint32_t now_time);
void chanmessage(MIDILIB* ml, int c, int c1, int c2, uint32_t time);
int midi_getc(track* t);
int32_t midi_getvarinum(track* t);
void midi_get_next_time(MIDILIB* ml, track* t);

}  // namespace vq
