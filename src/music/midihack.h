// Song start and stop: the song read whole, the driver prepared, the tick interrupt installed.
#pragma once

#include "music/midifile.h"

namespace vq {

void smidistart();  // load the song, prepare the driver, install the tick interrupt
void smidireset();  // stop the song, remove the tick interrupt, free the song

void init_funcs(MIDILIB* ml);

// Start-up: no song loaded, and the player on the tick interrupt.
void midihack_reset();

}  // namespace vq
