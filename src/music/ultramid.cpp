/*
 * Talks to a resident sound driver by far calls, with a function number in AX and arguments in the
 * other registers. um_init_hardware has to run first: it finds the driver, sets um_hook and hands
 * over the song's tracks. The channel functions then send MIDI messages one byte at a time through
 * um_data_out. While um_hook is null, um_call returns without doing anything.
 */
#include "music/ultramid.h"

#include "machine/restart.h"
#include "music/messages.h"

namespace vq {

pc::FarAddr um_hook;
VQ_RESTARTS(um_hook);

namespace {

// Takes the registers by value, so whatever the driver returns in them is dropped.
void um_call(uint16_t fn, pc::Regs r = {}) {
  if (um_hook.null()) return;
  r.ax = fn;
  pc::call_far(um_hook, r);
}

bool signature_at(pc::FarAddr v) {
  static const char kSig[] = "ULTRAMID";
  for (uint16_t i = 0; i < 8; ++i)
    if (pc::peekb(v.seg, uint16_t(0x103 + i)) != uint8_t(kSig[i])) return false;
  return true;
}

}  // namespace

int um_data_out(int byte) {
  pc::Regs r;
  r.cx = uint16_t(byte);
  um_call(0x10, r);
  return 0;
}

void um_note_off(int chan, int note, int velocity) {
  // The channel is added to the status, so it must be 0-15: 16 would give 90h, a note-on.
  um_data_out(0x80 + chan);
  um_data_out(note);
  um_data_out(velocity);
}

int um_note_on(int chan, int note, int velocity) {
  return um_data_out(0x90 + chan) + um_data_out(note) + um_data_out(velocity);
}

void um_pressure(int chan, int note, int pressure) {
  um_data_out(0xA0 + chan);
  um_data_out(note);
  um_data_out(pressure);
}

void um_parameter(int chan, int controller, int value) {
  um_data_out(0xB0 + chan);
  um_data_out(controller);
  um_data_out(value);
}

void um_program(int chan, int program) {
  um_data_out(0xC0 + chan);
  um_data_out(program);
}

void um_chanpressure(int chan, int pressure, int) {
  um_data_out(0xD0 + chan);
  um_data_out(pressure);
}

void um_pitch_bend(int chan, int low, int high) {
  um_data_out(0xE0 + chan);
  um_data_out(low);
  um_data_out(high);
}

int reset_um() {
  um_call(0x12);
  for (int chan = 0; chan < 16; ++chan) {
    um_parameter(chan, 120, 0);  // all sound off
    um_parameter(chan, 121, 0);  // reset all controllers
    um_parameter(chan, 100, 0);  // select the pitch bend range
    um_parameter(chan, 101, 0);
    um_parameter(chan, 6, 2);  // two semitones
    um_parameter(chan, 38, 0);
  }
  return 1;
}

int um_init_hardware(MIDILIB* m) {
  bool found = false;
  for (int v = 0x78; v <= 0x7F && !found; ++v) {
    um_hook = pc::getvect(uint8_t(v));
    found = signature_at(um_hook);
  }
  if (!found) {
    // The loop leaves the last vector tried here, and later calls would jump to it.
    um_hook = {};
    midi_error("Couldn't find UltraMID");
    return 1;
  }
  midi_message("UltraMID is now loading instrument patches");
  um_call(0x1A);
  reset_um();
  for (track* t = m->Mp_tracks; t; t = t->next_track) {
    pc::Regs r;
    r.ptr = t->data;
    // The 32-bit length goes as BX:DX, so 12345h is sent as BX=1, DX=2345h.
    r.bx = uint16_t(t->length >> 16);
    r.dx = uint16_t(t->length & 0xFFFF);
    um_call(0x0A, r);
  }
  um_call(0x0E);
  return 0;
}

void um_cleanup() {
  reset_um();
  um_call(0x1B);
}

}  // namespace vq
