#include "music/midiout.h"

#include "machine/tickint.h"

namespace vq {

// No song player yet: music runs silently on the bare tick interrupt.
void smidistart() { um_init_timers(); }
void smidireset() { um_cleanup_timers(); }
void smidigo() {}

}  // namespace vq
