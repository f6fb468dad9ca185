// The song player's entry points used by the driver and the tick interrupt.
#pragma once

namespace vq {

void smidistart();  // load the song, prepare the driver, install the tick interrupt
void smidireset();  // stop the song, remove the tick interrupt, free the song
void smidigo();     // send the events that are due (from the tick interrupt)

}  // namespace vq
