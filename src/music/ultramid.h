// The UltraMID interface: finds the resident driver through vectors 78h-7Fh and passes it
// the song's tracks and MIDI bytes.
#pragma once

#include "music/midifile.h"
#include "pc/pc.h"

namespace vq {

extern pc::FarAddr um_hook;  // the driver's entry point; null while none is found

int um_data_out(int byte);
void um_note_off(int chan, int note, int velocity);
int um_note_on(int chan, int note, int velocity);
void um_pressure(int chan, int note, int pressure);
void um_parameter(int chan, int controller, int value);
void um_program(int chan, int program);
void um_chanpressure(int chan, int pressure, int third);
void um_pitch_bend(int chan, int low, int high);

int reset_um();
int um_init_hardware(MIDILIB* ml);
void um_cleanup();

}  // namespace vq
