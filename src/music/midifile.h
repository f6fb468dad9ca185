// The Standard MIDI File reader: pulls the file through a byte callback and keeps every
// track chunk unparsed in far memory; the song record also carries the player's routines.
#pragma once

#include <cstdint>

namespace vq {

enum play_state : int16_t { MPS_BEGIN = 0, MPS_PLAYING = 1, MPS_DONE = 2 };

struct track {
  uint8_t* data;      // the chunk's bytes as stored in the file
  uint8_t* playp;     // next byte for the player
  uint32_t position;  // bytes consumed by the player
  uint32_t length;
  uint32_t play_time;  // absolute tick time of the next event
  uint8_t status;      // running status
  enum play_state play_state;
  track* next_track;
};

struct MIDILIB {
  int (*Mf_getc)();
  void (*Mf_error)(const char*);
  void (*Mf_header)(int16_t format, int16_t ntrks, int16_t division);
  void (*Mp_reset_tick_counter)();
  void (*Mp_set_tempo)(uint32_t tempo, int16_t division);
  int (*Mp_wait_for)(uint32_t t);
  void (*Mp_init_timers)();
  void (*Mp_cleanup_timers)();
  int (*Mp_reset_midi)();
  int (*Mp_note_on)(int chan, int note, int velocity);
  void (*Mp_note_off)(int chan, int note, int velocity);
  void (*Mp_pressure)(int chan, int note, int pressure);
  void (*Mp_parameter)(int chan, int controller, int value);
  void (*Mp_pitch_bend)(int chan, int low, int high);
  void (*Mp_program)(int chan, int program);
  void (*Mp_chanpressure)(int chan, int pressure, int third);
  int (*Mp_init_hardware)(MIDILIB* ml);
  void (*Mp_cleanup)();
  track* Mp_tracks;
  int16_t tracknum;
  int16_t Mp_master_volume;
  int16_t Mf_nomerge;
  int32_t Mf_toberead;
  uint32_t Mp_next_event_time;
};

// A new song record with `errorfunc` as its error report; ends the program when there is
// no memory for it.
MIDILIB* mfinit(void (*errorfunc)(const char*));
// Reads the whole file; every error ends the program with status 1.
void mfread(MIDILIB* ml);
void mfcleanup(MIDILIB* ml);
void mfclose(MIDILIB** ml);

}  // namespace vq
