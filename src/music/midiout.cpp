/*
 * Plays the loaded tracks in step with the tick clock. midi_start_tracks rewinds them and reads
 * each first delay; after that smidigo waits for Mp_next_event_time and midi_do_something plays
 * what is due on every track, then works out the next such time. Decoded channel events leave
 * through the routine table in MIDILIB. not_done_playing drops to 0 once no track is playing.
 */
#include "music/midiout.h"

#include "machine/restart.h"

namespace vq {

MIDILIB* ml = nullptr;
header_type header;
int16_t not_done_playing = 1;
VQ_RESTARTS(ml, header, not_done_playing);

// Data bytes per status, indexed by its high four bits: 0xC5 gives entry 12, so one byte. Zero
// marks values that are not channel messages.
const int16_t chantype[16] = {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 2, 0};

namespace {
// The largest 32-bit value, so that any real event time compares lower and replaces it.
constexpr uint32_t kNothingPending = 4294967295u;

void skip(track* t, int16_t len) {
  for (int16_t i = 0; i < len; ++i) midi_getc(t);
}
}  // namespace

// Past the end it yields 0 and marks the track done. The 0 has no continuation bit, so
// midi_getvarinum stops too.
int midi_getc(track* t) {
  if (t->position < t->length) {
    ++t->position;
    return *t->playp++;
  }
  t->play_state = MPS_DONE;
  return 0;
}

// Seven bits per byte, high part first, with the top bit meaning more follow: 0x81 0x48 gives 1 *
// 128 + 72 = 200.
int32_t midi_getvarinum(track* t) {
  int32_t value = 0;
  int c;
  do {
    c = midi_getc(t);
    value = int32_t(uint32_t(value) * 128 + uint32_t(c & 0x7F));
  } while (c & 0x80);
  return value;
}

void midi_get_next_time(MIDILIB* m, track* t) {
  if (t->play_state != MPS_PLAYING) return;
  // Delays are relative to the previous event, so they add up to an absolute time.
  t->play_time += uint32_t(midi_getvarinum(t));
  if (t->play_time < m->Mp_next_event_time) m->Mp_next_event_time = t->play_time;
}

void midi_start_tracks(MIDILIB* m) {
  m->Mp_next_event_time = kNothingPending;
  for (track* t = m->Mp_tracks; t; t = t->next_track) {
    t->playp = t->data;
    t->position = 0;
    t->status = 0;
    t->play_state = MPS_PLAYING;
    t->play_time = uint32_t(midi_getvarinum(t));
    if (t->play_time < m->Mp_next_event_time) m->Mp_next_event_time = t->play_time;
  }
}

void chanmessage(MIDILIB* m, int c, int c1, int c2, uint32_t) {
  const int chan = c & 0x0F;
  switch (c & 0xF0) {
    case 0x90:
      if (m->Mp_note_on) m->Mp_note_on(chan, c1, c2);
      break;
    case 0x80:
      if (m->Mp_note_off) m->Mp_note_off(chan, c1, c2);
      break;
    case 0xA0:
      if (m->Mp_pressure) m->Mp_pressure(chan, c1, c2);
      break;
    case 0xB0:
      if (m->Mp_parameter) m->Mp_parameter(chan, c1, c2);
      break;
    case 0xE0:
      if (m->Mp_pitch_bend) m->Mp_pitch_bend(chan, c1, c2);
      break;
    case 0xC0:
      if (m->Mp_program) m->Mp_program(chan, c1);
      break;
    case 0xD0:
      if (m->Mp_chanpressure) m->Mp_chanpressure(chan, c1, c2);
      break;
    default:
      break;
  }
}

void midi_do_something(MIDILIB* m, uint32_t now_time) {
  if (m->Mp_next_event_time > now_time) return;
  // Rebuilt from scratch below: tracks that play an event report through midi_get_next_time, the
  // others through check_next_time.
  m->Mp_next_event_time = kNothingPending;
  int16_t not_done = 0;
  for (track* t = m->Mp_tracks; t; t = t->next_track) {
    bool check_next_time = true;
    // Loops because several events can share one time, with zero delays between them.
    while (t->play_state == MPS_PLAYING && t->play_time <= now_time) {
      check_next_time = false;
      if (t->position == t->length) {
        t->play_state = MPS_DONE;
      } else {
        // A byte below 0x80 here is already data and reuses the last status: 90 3C 40 followed by
        // 3E 40 is two note-ons.
        if (*t->playp & 0x80) t->status = uint8_t(midi_getc(t));
        const int status = t->status;
        const int needed = chantype[status >> 4];
        if (needed) {
          const int c1 = midi_getc(t);
          const int c2 = needed == 2 ? midi_getc(t) : 0;
          chanmessage(m, status, c1, c2, now_time);
        } else if (status == 0xF0 || status == 0xF7) {
          skip(t, int16_t(midi_getvarinum(t)));
        } else if (status == 0xFF) {
          const int type = midi_getc(t);
          const int16_t len = int16_t(midi_getvarinum(t));
          if (type == 0x51) {
            const uint32_t b1 = uint32_t(midi_getc(t));
            const uint32_t b2 = uint32_t(midi_getc(t));
            const uint32_t b3 = uint32_t(midi_getc(t));
            // Microseconds per quarter note: 07 A1 20 gives 458752 + 41216 + 32 = 500000, or 120
            // beats a minute.
            const uint32_t us = b1 * 65536 + b2 * 256 + b3;
            if (len - 3 > 0) skip(t, int16_t(len - 3));
            if (m->Mp_set_tempo) m->Mp_set_tempo(us, header.division);
          } else {
            skip(t, len);
          }
        } else {
          // Data before any status, or a system status not handled above, has no known length, so
          // the track ends here.
          t->play_state = MPS_DONE;
        }
      }
      midi_get_next_time(m, t);
    }
    if (t->play_state == MPS_PLAYING) {
      if (check_next_time && t->play_time < m->Mp_next_event_time)
        m->Mp_next_event_time = t->play_time;
      not_done = 1;
    }
  }
  not_done_playing = not_done;
}

void smidigo() {
  if (!ml) return;
  // A nonzero answer means the event is not due yet; the next call asks again.
  if (ml->Mp_wait_for && ml->Mp_wait_for(ml->Mp_next_event_time)) return;
  // Passes the event's own time, not the clock's, so a late call plays one moment of the song and
  // leaves later events for further calls.
  midi_do_something(ml, ml->Mp_next_event_time);
}

}  // namespace vq
