/*
 * Runs the show from command line to exit. Each pass starts a tick source, measures the machine's
 * speed, plays the scenes in a fixed order and removes the tick source again; the loop flag
 * decides whether another pass follows. guson picks the song player or the bare timers, and start
 * and stop must agree on it.
 */
#include "main/driver.h"

#include "machine/restart.h"
#include "machine/tickint.h"
#include "machine/timer.h"
#include "music/midihack.h"
#include "pc/pc.h"
#include "scenes/fractal/ifs.h"
#include "scenes/fractal/zoom.h"
#include "scenes/picture/dune.h"
#include "scenes/picture/morph.h"
#include "scenes/scroller/flamscrl.h"
#include "scenes/terrain/surface.h"
#include "scenes/voxel/eye.h"
#include "scenes/voxel/voxel.h"
#include "video/xgraf.h"

namespace vq {

uint8_t loop = 0;
VQ_RESTARTS(loop);

namespace {
bool g_song_clock_set = false;
VQ_RESTARTS(g_song_clock_set);

[[noreturn]] void outofmemory() {
  pc::set_mode(0x03);
  pc::print(
      "Sorry - you'll need some 620Kb of conventional memory in order to run\nVELVETQUARRY. "
      "Try removing unneccesary device drivers, and/or loading them\ninto high memory.\n\n");
  quit(1);
}

void scene(const char* name, void (*fn)()) {
  pc::trace_scene(name, true);
  fn();
  pc::trace_scene(name, false);
}
}  // namespace

void driver_attach() {
  set_newhandler(outofmemory);
}

void bye() {
  textmode();
  pc::print(
      "Thanks for watching VELVETQUARRY by Glass Orchard. \n\nWe hope you enjoyed watching it "
      "as much as we enjoyed finding\nthat last (\?\?\?) bug...\n\n");
}

// Stops the tick source before leaving, since dos_exit does not come back here to do it.
void quit(int val) {
  if (guson)
    smidireset();
  else
    um_cleanup_timers();
  pc::dos_exit(val);
}

void program_main(int argc, char** argv) {
  pc::set_new_handler(newhandler);
  const int testspeed = usepara(argc, argv, &guson);
  do {
    if (guson)
      smidistart();
    else
      um_init_timers();
    findrelspeed();
    // Does not return: it leaves through quit, which stops the timers started above.
    if (testspeed) showspeed();
    musicstart = uint32_t(timer.readtimer());
    callmidi = guson;
    // The origin is handed over once per run, so repeated passes keep counting from the first
    // musicstart.
    if (!g_song_clock_set) {
      start_song_clock(musicstart);
      g_song_clock_set = true;
    }
    scene("morph", morph);
    modex(1);
    scene("eye", eye);
    scene("flamscrl", flamscrl);
    scene("zoom", zoom);
    scene("voxel", voxel);
    scene("ifs", ifs);
    scene("dune", dune);
    modex(1);
    scene("surface", surface);
    if (guson)
      smidireset();
    else
      um_cleanup_timers();
    // The counter is an int because a uint8_t would wrap to 0 and never reach 256.
    for (int black = 0; black < 256; ++black) setrgb(uint8_t(black), 0, 0, 0);
  } while (loop);
  bye();
  pc::dos_exit(0);
}

}  // namespace vq
