#include "machine/driverstate.h"

#include "machine/restart.h"
#include "pc/pc.h"

namespace vq {

int16_t relspeed = 0;
uint8_t guson = 0;
uint32_t musicstart = 0;
VQ_RESTARTS(relspeed, guson, musicstart);

namespace {
void (*g_newhandler)() = nullptr;
VQ_RESTARTS(g_newhandler);
}  // namespace

void set_newhandler(void (*handler)()) {
  g_newhandler = handler;
}

void newhandler() {
  if (g_newhandler) g_newhandler();
  // A handler that returned, or none yet: the program still ends as out of memory.
  pc::dos_exit(1);
}

}  // namespace vq
