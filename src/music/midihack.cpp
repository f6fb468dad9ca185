/*
 * Connects the file reader, the player and the sound driver. smidistart reads the song into ml,
 * fills the record's routine table, rewinds the tracks and then starts the timers; smidireset
 * undoes this in reverse. The reader's byte callback takes no argument, so the open file is passed
 * through fpIn, which is set only while reading.
 */
#include "music/midihack.h"

#include <cstdio>

#include "machine/restart.h"
#include "machine/tickint.h"
#include "music/messages.h"
#include "music/midiout.h"
#include "music/ultramid.h"
#include "pc/pc.h"

namespace vq {

namespace {

std::FILE* fpIn = nullptr;
VQ_RESTARTS(fpIn);

int mygetc() {
  return std::fgetc(fpIn);
}

void myerror(const char* text) {
  // The error may come on a later pass, with a graphics mode still set.
  if (pc::peekb(0x40, 0x49) != 0x03) pc::set_mode(0x03);
  midi_error("Error: %s\n", text);
}

void myheader(int16_t format, int16_t ntrks, int16_t division) {
  // Kept outside the song record: the player needs the division again at each tempo event.
  header.format = format;
  header.ntrks = ntrks;
  header.division = division;
}

}  // namespace

void midihack_attach() {
  SMIDIGO = smidigo;
}

void init_funcs(MIDILIB* m) {
  m->Mf_getc = mygetc;
  m->Mf_header = myheader;
  m->Mp_set_tempo = um_set_tempo;
  m->Mp_reset_tick_counter = um_reset_tick_counter;
  m->Mp_wait_for = um_wait_for;
  m->Mp_init_timers = um_init_timers;
  m->Mp_cleanup_timers = um_cleanup_timers;
  m->Mp_reset_midi = reset_um;
  m->Mp_note_on = um_note_on;
  m->Mp_note_off = um_note_off;
  m->Mp_pressure = um_pressure;
  m->Mp_parameter = um_parameter;
  m->Mp_pitch_bend = um_pitch_bend;
  m->Mp_program = um_program;
  m->Mp_chanpressure = um_chanpressure;
  m->Mp_init_hardware = um_init_hardware;
  m->Mp_cleanup = um_cleanup;
}

void smidistart() {
  fpIn = pc::fopen_data("VELQUARY.200");
  if (!fpIn) pc::dos_exit(1);
  {
    // Closed however the reading ends: a reader error ends the program from inside.
    struct Closer {
      ~Closer() {
        std::fclose(fpIn);
        fpIn = nullptr;
      }
    } closer;
    ml = mfinit(myerror);
    // Must precede mfread, which refuses to run without Mf_getc.
    init_funcs(ml);
    mfread(ml);
  }
  not_done_playing = 1;
  midi_start_tracks(ml);
  // A negative division counts ticks in fractions of a second, not of a beat, so the rate is set
  // here without waiting for a tempo event.
  if (header.division < 0 && ml->Mp_set_tempo) ml->Mp_set_tempo(0, header.division);
  if (ml->Mp_reset_tick_counter) ml->Mp_reset_tick_counter();
  if (ml->Mp_reset_midi) ml->Mp_reset_midi();
  if (ml->Mp_init_hardware && ml->Mp_init_hardware(ml) != 0) {
    if (ml->Mp_cleanup) ml->Mp_cleanup();
    // Without the driver the scenes still need a running clock: they play silently.
    um_init_timers();
    return;
  }
  if (ml->Mp_init_timers) ml->Mp_init_timers();
  not_done_playing = 1;
}

void smidireset() {
  // No song was loaded or it is already freed, but the timers may still be running.
  if (!ml) {
    um_cleanup_timers();
    return;
  }
  // The timers stop before the tracks are freed, because the tick routine walks those tracks.
  // mfclose then nulls ml, which turns any later smidigo into a no-op.
  if (ml->Mp_cleanup_timers) ml->Mp_cleanup_timers();
  if (ml->Mp_cleanup) ml->Mp_cleanup();
  mfcleanup(ml);
  mfclose(&ml);
}

}  // namespace vq
