// Song start and stop: the song read whole, the driver prepared, the tick interrupt installed.
#pragma once

#include "music/midifile.h"

namespace vq {

void smidistart();  // load the song, prepare the driver, install the tick interrupt
void smidireset();  // stop the song, remove the tick interrupt, free the song

void init_funcs(MIDILIB* ml);

// Start-up: the player handed to the tick interrupt.
void midihack_attach();

}  // namespace vq
